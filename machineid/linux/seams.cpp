/*
 * Answers the platform queries on Linux behind interfaces shaped like the Windows ones. A query
 * loads a library by name, resolves an entry point and hands that pointer to Generate or
 * GetInterfaceList, which compare it with the known tags to choose the work. UUIDs take their node
 * from the first physical adapter, interface lists come from getifaddrs, and the processor seam
 * works through ProcessorKernel. SystemPlatform builds one long-lived instance of each seam and
 * returns them together.
 */
#include "machineid/linux/seams.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

#include "machineid/cpuid_x86.h"
#include "machineid/interface_info.h"
#include "machineid/linux/device.h"
#include "machineid/linux/physical_disks.h"
#include "machineid/linux/random.h"
#include "machineid/linux/raw_disk.h"
#include "machineid/system.h"

namespace mc {

namespace {

// The entry points are only compared, never called: each stands for the
// function of its name.
void UuidCreateSequentialTag() {}
void UuidCreateTag() {}
void WSAIoctlTag() {}

// Handles are nonzero because Load returns 0 for a library it does not know.
constexpr ModuleSeam::Handle kRpcrt4 = 1;
constexpr ModuleSeam::Handle kWs2_32 = 2;

// The sizes are compared first, so one length bounds both views, which need not end in a null
// character.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// 100-nanosecond intervals since the Gregorian reform, 1582-10-15.
std::uint64_t UuidTimestamp() {
  // Shifts Unix time to the UUID epoch. Dividing nanoseconds by 100 gives the unit, so one second
  // adds 10,000,000.
  constexpr std::uint64_t kGregorianToUnix = 0x01B21DD213814000ULL;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return kGregorianToUnix +
         static_cast<std::uint64_t>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

// Writes the lowest byte first: 0x1234 in 2 bytes becomes 34 12.
void PutLittleEndian(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

ModuleSeam::Handle LinuxModuleSeam::Load(std::string_view name) {
  if (SameName(name, "rpcrt4.dll")) return kRpcrt4;
  if (SameName(name, "WS2_32.DLL")) return kWs2_32;
  return 0;
}

// A name resolves only with the handle of its own library; any other pair gives nullptr.
ModuleSeam::EntryPoint LinuxModuleSeam::Resolve(Handle module, std::string_view name) {
  // GetProcAddress matches names exactly.
  if (module == kRpcrt4 && name == "UuidCreateSequential") return UuidCreateSequentialEntry();
  if (module == kRpcrt4 && name == "UuidCreate") return UuidCreateEntry();
  if (module == kWs2_32 && name == "WSAIoctl") return WSAIoctlEntry();
  return nullptr;
}

// These return the same address on every call, which is what lets the other seams recognise a
// resolved entry point by comparison.
ModuleSeam::EntryPoint LinuxModuleSeam::UuidCreateSequentialEntry() { return &UuidCreateSequentialTag; }
ModuleSeam::EntryPoint LinuxModuleSeam::UuidCreateEntry() { return &UuidCreateTag; }
ModuleSeam::EntryPoint LinuxModuleSeam::WSAIoctlEntry() { return &WSAIoctlTag; }

LinuxUuidSeam::LinuxUuidSeam(linux_fs::Roots roots, PermanentAddressQuery permanentAddress,
                             RandomSource random)
    : roots_(std::move(roots)),
      permanentAddress_(std::move(permanentAddress)),
      random_(std::move(random)) {
  std::uint8_t seed[2];
  // The clock sequence only has to differ from run to run; the node, and
  // so the adapter address, does not depend on it.
  if (!RandomBytes(seed, sizeof seed, random_)) {
    // Without random bytes, the time and the process id still tell runs apart.
    const std::uint64_t mix = UuidTimestamp() ^ (static_cast<std::uint64_t>(getpid()) << 16);
    seed[0] = static_cast<std::uint8_t>(mix >> 8);
    seed[1] = static_cast<std::uint8_t>(mix);
  }
  // Keeps 14 bits, leaving the top two of the UUID's byte 8 for the variant: seeds FF 01 give
  // 0x3F01.
  clockSequence_ = static_cast<std::uint16_t>((seed[0] << 8 | seed[1]) & 0x3FFF);
}

// Dispatches on the entry point: random, time-based, or a failure for any other pointer. The
// time-based branch keeps lastTimestamp_ between calls, so its UUIDs differ even within one clock
// tick.
std::int32_t LinuxUuidSeam::Generate(ModuleSeam::EntryPoint generator, Uuid& uuid) {
  if (generator == LinuxModuleSeam::UuidCreateEntry()) {
    if (!RandomBytes(uuid.data(), uuid.size(), random_)) return kRpcSCallFailed;
    uuid[7] = static_cast<std::uint8_t>((uuid[7] & 0x0F) | 0x40);  // version 4 (Data3's high byte)
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    return kRpcSOk;
  }
  if (generator != LinuxModuleSeam::UuidCreateSequentialEntry()) return kRpcSCallFailed;

  // Version 1 in the platform's layout: Data1, Data2, Data3 little-endian,
  // then the clock sequence and the node in byte order.
  std::uint64_t timestamp = UuidTimestamp();
  // Covers two calls in the same tick and a clock set back: after 100, a reading of 100 or 90
  // becomes 101.
  if (timestamp <= lastTimestamp_) timestamp = lastTimestamp_ + 1;  // strictly increasing
  lastTimestamp_ = timestamp;
  // Timestamp 0x01EE123456789ABC gives Data1 0x56789ABC, Data2 0x1234 and Data3 0x11EE, whose
  // leading 1 is the version. In memory that is BC 9A 78 56 34 12 EE 11.
  PutLittleEndian(uuid.data(), timestamp & 0xFFFFFFFF, 4);
  PutLittleEndian(uuid.data() + 4, (timestamp >> 32) & 0xFFFF, 2);
  PutLittleEndian(uuid.data() + 6, ((timestamp >> 48) & 0x0FFF) | 0x1000, 2);
  // The sequence has 14 bits, so its high byte is at most 0x3F and the variant bits do not collide
  // with it: 0x3F01 is written as BF 01.
  uuid[8] = static_cast<std::uint8_t>((clockSequence_ >> 8) | 0x80);
  uuid[9] = static_cast<std::uint8_t>(clockSequence_);

  // Listed anew for each UUID, so the node follows the adapters present at that moment.
  const std::vector<NetworkAdapter> adapters = ListPhysicalAdapters(roots_, permanentAddress_);
  if (adapters.empty()) {
    // As the RPC runtime does without an adapter: a random node with the
    // multicast bit set, and a status that says it is only locally unique.
    if (!RandomBytes(uuid.data() + 10, 6, random_)) return kRpcSCallFailed;
    uuid[10] |= 0x01;
    return kRpcSUuidLocalOnly;
  }
  std::memcpy(uuid.data() + 10, adapters.front().address.data(), 6);
  return kRpcSOk;
}

SocketSeam::Socket LinuxSocketSeam::Open() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd < 0 ? kInvalidSocket : fd;
}

void LinuxSocketSeam::Close(Socket socket) { close(static_cast<int>(socket)); }

bool LinuxSocketSeam::GetInterfaceList(ModuleSeam::EntryPoint wsaIoctl, Socket socket,
                                       void* buffer, std::uint32_t bufferSize,
                                       std::uint32_t& bytesReturned) {
  // Cleared first, so every failing return reports zero bytes.
  bytesReturned = 0;
  if (wsaIoctl != LinuxModuleSeam::WSAIoctlEntry() || socket == kInvalidSocket) return false;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  std::vector<InterfaceInfoEntry> entries;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // An interface can have no address at all, hence the null test. The list has one element per
    // address, so an interface with two IPv4 addresses yields two entries.
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    const auto address = [](const sockaddr* a) {
      // Converts to host byte order, which the mask arithmetic below works in; a missing address
      // becomes 0.
      return a ? ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) : 0u;
    };
    InterfaceInfoEntry entry;
    entry.flags = ((it->ifa_flags & IFF_UP) ? kIffUp : 0) |
                  ((it->ifa_flags & IFF_BROADCAST) ? kIffBroadcast : 0) |
                  ((it->ifa_flags & IFF_LOOPBACK) ? kIffLoopback : 0);
    entry.address = address(it->ifa_addr);
    entry.netmask = address(it->ifa_netmask);
    // Windows gives every interface a broadcast address, the loopback too.
    entry.broadcast = (it->ifa_flags & IFF_BROADCAST) && it->ifa_broadaddr
                          ? address(it->ifa_broadaddr)
                          : entry.address | ~entry.netmask;
    entries.push_back(entry);
  }
  // The entries hold copied values, so the list can go before they are written out.
  freeifaddrs(list);
  // Like WSAIoctl, a list that does not fit is an error, not a cut list.
  if (entries.size() * kInterfaceInfoSize > bufferSize) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    WriteInterfaceInfo(entries[i], static_cast<std::uint8_t*>(buffer) + i * kInterfaceInfoSize);
  }
  // Set only once every entry is written; a list that fills the buffer exactly is accepted.
  bytesReturned = static_cast<std::uint32_t>(entries.size() * kInterfaceInfoSize);
  return true;
}

std::string LinuxSocketSeam::HostName() {
  // One byte is held back from gethostname, so a name cut at 255 characters still ends in a null
  // character.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

namespace {

// cpu_set_t's own size; the kernel's sets may be larger.
constexpr std::size_t kFirstSetBits = CPU_SETSIZE;
constexpr std::size_t kMostSetBits = std::size_t{1} << 20;

// A CPU set of `bits` processors from CPU_ALLOC, zeroed.
class CpuSetBuffer {
 public:
  // The allocation can fail, leaving a null set; callers test get() before use.
  explicit CpuSetBuffer(std::size_t bits) : set_(CPU_ALLOC(bits)), size_(CPU_ALLOC_SIZE(bits)) {
    if (set_ != nullptr) CPU_ZERO_S(size_, set_);
  }
  ~CpuSetBuffer() {
    if (set_ != nullptr) CPU_FREE(set_);
  }
  CpuSetBuffer(const CpuSetBuffer&) = delete;
  CpuSetBuffer& operator=(const CpuSetBuffer&) = delete;
  cpu_set_t* get() const { return set_; }
  std::size_t size() const { return size_; }
  std::size_t bits() const { return size_ * 8; }

 private:
  cpu_set_t* set_;
  std::size_t size_;
};

class SystemKernel final : public ProcessorKernel {
 public:
  // Process id 0 means the calling thread. The error comes back as the result, so later calls
  // cannot disturb it.
  int GetAffinity(std::size_t setSize, cpu_set_t* set) override {
    return sched_getaffinity(0, setSize, set) == 0 ? 0 : errno;
  }
  int SetAffinity(std::size_t setSize, const cpu_set_t* set) override {
    return sched_setaffinity(0, setSize, set) == 0 ? 0 : errno;
  }
  std::optional<std::string> OnlineProcessors() override {
    return linux_fs::ReadLine(linux_fs::Roots{}.sys + "/devices/system/cpu/online");
  }
};

}  // namespace

ProcessorKernel& SystemProcessorKernel() {
  static SystemKernel kernel;
  return kernel;
}

// Prefers the kernel's list, which can express gaps such as "0-3,8", and falls back to a plain
// count when the list is unreadable or does not parse.
ProcessorSet LinuxProcessorSeam::Online() {
  if (const std::optional<std::string> list = kernel_.OnlineProcessors()) {
    if (std::optional<ProcessorSet> online = ProcessorSet::FromList(*list)) return *online;
  }
  ProcessorSet online;
  for (long p = 0, count = sysconf(_SC_NPROCESSORS_ONLN); p < count; ++p) {
    online.Add(static_cast<std::uint32_t>(p));
  }
  return online;
}

std::uint32_t LinuxProcessorSeam::ProcessorCount() { return Online().Count(); }

bool LinuxProcessorSeam::GetAffinity(ProcessorSet& processors) {
  // The kernel refuses a set smaller than its own: grow until it fits.
  for (std::size_t bits = kFirstSetBits; bits <= kMostSetBits; bits *= 2) {
    const CpuSetBuffer set(bits);
    if (set.get() == nullptr) return false;
    const int error = kernel_.GetAffinity(set.size(), set.get());
    // EINVAL here means the set was too small, so the next size is tried; any other error ends the
    // search.
    if (error == EINVAL) continue;
    if (error != 0) return false;
    // Remembered so that SetAffinity can offer a set of the accepted size.
    setBits_ = set.bits();
    processors = ProcessorSet();
    for (std::size_t p = 0; p < set.bits(); ++p) {
      if (CPU_ISSET_S(p, set.size(), set.get())) processors.Add(static_cast<std::uint32_t>(p));
    }
    return true;
  }
  return false;
}

bool LinuxProcessorSeam::SetAffinity(const ProcessorSet& processors) {
  // Set up front, so that a failed allocation or any unexplained error reports a refusal.
  failure_ = AffinityFailure::kRefused;
  // Takes the larger of the accepted size and what the members need; the 1 avoids an empty
  // allocation when both are 0.
  const CpuSetBuffer set(std::max<std::size_t>({setBits_, processors.End(), 1}));
  if (set.get() == nullptr) return false;
  for (std::uint32_t p : processors.Members()) CPU_SET_S(p, set.size(), set.get());
  const int error = kernel_.SetAffinity(set.size(), set.get());
  if (error == 0) {
    failure_ = AffinityFailure::kNone;
    return true;
  }
  // The kernel refuses a set without a processor that is online and that
  // the process's cpuset allows: online ones mean the cpuset kept them out.
  if (error == EINVAL && !processors.Empty()) {
    // Asked only after the refusal. One member that is offline is enough to keep kRefused, since
    // the cpuset is then not the sole explanation.
    const ProcessorSet online = Online();
    const std::vector<std::uint32_t> members = processors.Members();
    if (std::all_of(members.begin(), members.end(),
                    [&](std::uint32_t p) { return online.Has(p); })) {
      failure_ = AffinityFailure::kOutOfReach;
    }
  }
  return false;
}

bool LinuxProcessorSeam::HasCpuId() { return ProcessorHasCpuId(); }

ProcessorSeam::CpuIdRegisters LinuxProcessorSeam::CpuIdLeaf1() { return CpuIdLeaf1Registers(); }

// The statics are built on the first call and in this order, so seams comes last, after the
// objects it is made from.
PlatformSeams& SystemPlatform() {
  static LinuxVersionSeam version;
  // The root device is looked up once, during that first call, and the device seam is given this
  // answer for the rest of the run.
  static LinuxDeviceSeam device(linux_fs::Roots{}, RootFileSystemDevice(linux_fs::Roots{}),
                                SystemRawDiskAccess());
  static LinuxModuleSeam modules;
  static LinuxUuidSeam uuid(linux_fs::Roots{}, SystemPermanentAddress);
  static LinuxSocketSeam sockets;
  static LinuxProcessorSeam processors(SystemProcessorKernel());
  static PlatformSeams seams{version, device, modules, uuid, sockets, processors};
  return seams;
}

}  // namespace mc
