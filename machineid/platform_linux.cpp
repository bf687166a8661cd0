/*
 * Answers the platform interfaces with Linux calls. A caller loads a module, resolves a name to an
 * entry point and hands that to Generate or GetInterfaceList, which compare its address to decide
 * what to do. UUIDs are assembled here from random bytes or from clock, sequence and adapter
 * address; interfaces come from getifaddrs and processor data from sysconf and the scheduler
 * calls. The UUID seam keeps its clock sequence and last timestamp between calls. SystemPlatform
 * joins one set of seams for the life of the process.
 */
#include "machineid/platform_linux.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

#include "machineid/cpuid_x86.h"
#include "machineid/device_linux.h"
#include "machineid/interface_info.h"
#include "machineid/physical_disks_linux.h"
#include "machineid/raw_disk_linux.h"

namespace mc {

namespace {

// The entry points are only compared, never called: each stands for the
// function of its name.
void UuidCreateSequentialTag() {}
// Entry points are told apart by address alone, so these functions must keep distinct addresses
// although their bodies are alike.
void UuidCreateTag() {}
void WSAIoctlTag() {}

// Module handles need only be distinct and nonzero, as 0 is Load's answer for a module it does not
// know.
constexpr ModuleSeam::Handle kRpcrt4 = 1;
constexpr ModuleSeam::Handle kWs2_32 = 2;

// The lengths are compared first because a string_view need not end in a zero byte; strncasecmp
// then stays within both.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// getrandom may deliver fewer bytes than asked, so the loop goes on with the rest: 10 of 16 leaves
// a second request for 6.
void RandomBytes(std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t got = getrandom(bytes, count, 0);
    if (got <= 0) continue;  // interrupted; the entropy pool never runs dry
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
}

// 100-nanosecond intervals since the Gregorian reform, 1582-10-15.
std::uint64_t UuidTimestamp() {
  // system_clock counts from 1970, so the distance from 1582 is added. One second after the Unix
  // epoch adds 10,000,000 intervals.
  constexpr std::uint64_t kGregorianToUnix = 0x01B21DD213814000ULL;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return kGregorianToUnix +
         static_cast<std::uint64_t>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

// Shifting writes the low byte first whatever the host's byte order: 0x1234 in two bytes becomes
// 34 12.
void PutLittleEndian(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

ModuleSeam::Handle LinuxModuleSeam::Load(std::string_view name) {
  if (SameName(name, "rpcrt4.dll")) return kRpcrt4;
  if (SameName(name, "WS2_32.DLL")) return kWs2_32;
  return 0;
}

ModuleSeam::EntryPoint LinuxModuleSeam::Resolve(Handle module, std::string_view name) {
  // GetProcAddress matches names exactly.
  if (module == kRpcrt4 && name == "UuidCreateSequential") return UuidCreateSequentialEntry();
  if (module == kRpcrt4 && name == "UuidCreate") return UuidCreateEntry();
  if (module == kWs2_32 && name == "WSAIoctl") return WSAIoctlEntry();
  return nullptr;
}

ModuleSeam::EntryPoint LinuxModuleSeam::UuidCreateSequentialEntry() { return &UuidCreateSequentialTag; }
ModuleSeam::EntryPoint LinuxModuleSeam::UuidCreateEntry() { return &UuidCreateTag; }
ModuleSeam::EntryPoint LinuxModuleSeam::WSAIoctlEntry() { return &WSAIoctlTag; }

LinuxUuidSeam::LinuxUuidSeam(linux_fs::Roots roots, PermanentAddressQuery permanentAddress)
    : roots_(std::move(roots)), permanentAddress_(std::move(permanentAddress)) {
  std::uint8_t seed[2];
  RandomBytes(seed, sizeof seed);
  // Only 14 bits are kept, since the variant takes the top two bits of byte 8. The sequence is
  // drawn once, so all sequential UUIDs of this object share it.
  clockSequence_ = static_cast<std::uint16_t>((seed[0] << 8 | seed[1]) & 0x3FFF);
}

// An entry point that is neither generator, nullptr included, gives kRpcSCallFailed and leaves
// `uuid` untouched.
std::int32_t LinuxUuidSeam::Generate(ModuleSeam::EntryPoint generator, Uuid& uuid) {
  if (generator == LinuxModuleSeam::UuidCreateEntry()) {
    RandomBytes(uuid.data(), uuid.size());
    uuid[7] = static_cast<std::uint8_t>((uuid[7] & 0x0F) | 0x40);  // version 4 (Data3's high byte)
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    return 0;
  }
  if (generator != LinuxModuleSeam::UuidCreateSequentialEntry()) return kRpcSCallFailed;

  // Version 1 in the platform's layout: Data1, Data2, Data3 little-endian,
  // then the clock sequence and the node in byte order.
  std::uint64_t timestamp = UuidTimestamp();
  // Covers two calls within one interval and a clock set back: after 1000, a reading of 998
  // becomes 1001.
  if (timestamp <= lastTimestamp_) timestamp = lastTimestamp_ + 1;  // strictly increasing
  lastTimestamp_ = timestamp;
  PutLittleEndian(uuid.data(), timestamp & 0xFFFFFFFF, 4);
  PutLittleEndian(uuid.data() + 4, (timestamp >> 32) & 0xFFFF, 2);
  // The top 12 timestamp bits share this field with the version: 0x01EF becomes 0x11EF, stored as
  // EF 11.
  PutLittleEndian(uuid.data() + 6, ((timestamp >> 48) & 0x0FFF) | 0x1000, 2);
  // The upper six bits of the sequence sit under the variant bits: 0x2A5C is stored as AA 5C.
  uuid[8] = static_cast<std::uint8_t>((clockSequence_ >> 8) | 0x80);
  uuid[9] = static_cast<std::uint8_t>(clockSequence_);

  // The adapters are listed anew on each call, so the node follows the current first adapter.
  const std::vector<NetworkAdapter> adapters = ListPhysicalAdapters(roots_, permanentAddress_);
  if (adapters.empty()) {
    // As the RPC runtime does without an adapter: a random node with the
    // multicast bit set, and a status that says it is only locally unique.
    RandomBytes(uuid.data() + 10, 6);
    uuid[10] |= 0x01;
    return kRpcSUuidLocalOnly;
  }
  std::memcpy(uuid.data() + 10, adapters.front().address.data(), 6);
  return 0;
}

// SOCK_CLOEXEC keeps the descriptor from leaking into programs this process executes.
SocketSeam::Socket LinuxSocketSeam::Open() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd < 0 ? kInvalidSocket : fd;
}

void LinuxSocketSeam::Close(Socket socket) { close(static_cast<int>(socket)); }

// The entry point and the socket only gate the call; the list itself comes from getifaddrs. On
// failure `bytesReturned` is 0 and the buffer is unchanged.
bool LinuxSocketSeam::GetInterfaceList(ModuleSeam::EntryPoint wsaIoctl, Socket socket,
                                       void* buffer, std::uint32_t bufferSize,
                                       std::uint32_t& bytesReturned) {
  bytesReturned = 0;
  if (wsaIoctl != LinuxModuleSeam::WSAIoctlEntry() || socket == kInvalidSocket) return false;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  std::vector<InterfaceInfoEntry> entries;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // getifaddrs yields an entry per address, so an interface with two IPv4 addresses gives two
    // records and one without IPv4 gives none.
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    const auto address = [](const sockaddr* a) {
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
  // The entries hold copies, so the list can be freed here, ahead of the early return below.
  freeifaddrs(list);
  // Like WSAIoctl, a list that does not fit is an error, not a cut list.
  if (entries.size() * kInterfaceInfoSize > bufferSize) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    WriteInterfaceInfo(entries[i], static_cast<std::uint8_t*>(buffer) + i * kInterfaceInfoSize);
  }
  bytesReturned = static_cast<std::uint32_t>(entries.size() * kInterfaceInfoSize);
  return true;
}

std::string LinuxSocketSeam::HostName() {
  char name[256] = {};
  // The last byte is held back and stays zero, so the name ends within the array even if it was
  // cut.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::uint32_t LinuxProcessorSeam::ProcessorCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

// The masks describe processors 0 to 63; higher ones are left out. If the affinity cannot be read,
// both masks stay as they were.
bool LinuxProcessorSeam::GetAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  processMask = 0;
  for (int i = 0; i < 64; ++i) {
    if (CPU_ISSET(i, &set)) processMask |= std::uint64_t{1} << i;
  }
  const std::uint32_t count = std::min<std::uint32_t>(ProcessorCount(), 64);
  // Four processors give 0xF. 64 is a case of its own because shifting a 64-bit value by 64 is
  // undefined.
  systemMask = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  return true;
}

bool LinuxProcessorSeam::SetAffinityMask(std::uint64_t mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 64; ++i) {
    if (mask & (std::uint64_t{1} << i)) CPU_SET(i, &set);
  }
  // Process id 0 means the calling thread, so other threads keep their affinity. An empty mask
  // makes the kernel refuse, and the result is false.
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

bool LinuxProcessorSeam::HasCpuId() { return ProcessorHasCpuId(); }

ProcessorSeam::CpuIdRegisters LinuxProcessorSeam::CpuIdLeaf1() { return CpuIdLeaf1Registers(); }

// The statics are built on the first call, so the root device is looked up once. `seams` holds
// references and therefore comes last; at exit it is destroyed first.
PlatformSeams& SystemPlatform() {
  static LinuxVersionSeam version;
  static LinuxDeviceSeam device(linux_fs::Roots{}, RootFileSystemDevice(linux_fs::Roots{}),
                                SystemRawDiskAccess());
  static LinuxModuleSeam modules;
  static LinuxUuidSeam uuid(linux_fs::Roots{}, SystemPermanentAddress);
  static LinuxSocketSeam sockets;
  static LinuxProcessorSeam processors;
  static PlatformSeams seams{version, device, modules, uuid, sockets, processors};
  return seams;
}

}  // namespace mc
