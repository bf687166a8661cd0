// The seams on Windows, answered by the calls they are named after.
#include <winsock2.h>
#include <windows.h>
#include <ntddscsi.h>
#include <rpc.h>

#include <cstring>
#include <string>

#include "machineid/cpuid_x86.h"
#include "machineid/drive_requests.h"
#include "machineid/platform.h"
#include "machineid/system.h"
#include "machineid/win32/system_libraries.h"
#include "machineid/win32/system_seams.h"
#include "machineid/windows_sources.h"

namespace mc {

namespace {

// _IOR('t', 127, u_long), from ws2ipdef.h, which mingw-w64 does not declare.
constexpr DWORD kSioGetInterfaceList = 0x4004747F;

// The queries' SMART layouts are the platform's own, packed alike.
static_assert(sizeof(SENDCMDINPARAMS) - 1 == kSmartRequestSize);
// The platform's struct ends in a one-byte placeholder for its buffer. Taking that byte off and
// adding a 512-byte sector must give the size of the queries' struct, or a reply would be read at
// the wrong places; a mismatch stops the build.
static_assert(sizeof(SENDCMDOUTPARAMS) - 1 + 512 == sizeof(SendCmdOutParams));

class Win32VersionSeam final : public VersionSeam {
 public:
  std::uint32_t PlatformId() override {
    OSVERSIONINFOA info{};
    // GetVersionExA reads this size to tell which version of the struct it was given, and fails if
    // it is not set before the call.
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // A failed call reads as 0, which is VER_PLATFORM_WIN32s and not the NT family's 2, so the
    // sources then ask no drive.
    if (!GetVersionExA(&info)) return 0;
#pragma GCC diagnostic pop
    return info.dwPlatformId;
  }
};

// Opens devices and sends them requests, keeping the outcome of the last one in failure_ and
// detail_. The accessors read that shared state, so ask for the reason before making another call.
class Win32DeviceSeam final : public DeviceSeam {
 public:
  Handle Open(std::string_view path, std::uint32_t access, std::uint32_t share) override {
    // A string_view need not end in a null, which CreateFileA requires, so the path is copied
    // first.
    const std::string name(path);
    const HANDLE handle =
        CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    // CreateFileA signals failure with INVALID_HANDLE_VALUE, not with null. OPEN_EXISTING creates
    // nothing, and without FILE_FLAG_OVERLAPPED the handle is synchronous, which the null
    // OVERLAPPED in IoControl relies on.
    if (handle == INVALID_HANDLE_VALUE) {
      Note(GetLastError(), "open " + name);
      return kInvalidHandle;
    }
    failure_ = DeviceFailure::kNone;
    return reinterpret_cast<Handle>(handle);
  }

  bool IoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t& bytesReturned) override {
    failure_ = DeviceFailure::kNone;
    bytesReturned = 0;
    const auto handle = reinterpret_cast<HANDLE>(device);
    // In a 32-bit process the caller's block already has the driver's layout and goes straight
    // through below. In a 64-bit one the pointer-sized offset moves the fields after it, so the
    // block is translated.
    if (code == kIoctlScsiPassThrough && sizeof(void*) != 4) {
      return ScsiPassThroughNative(handle, in, inSize, out, outSize, bytesReturned);
    }
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(handle, code, const_cast<void*>(in), inSize, out, outSize,
                                    &returned, nullptr);
    bytesReturned = returned;
    if (!ok) Note(GetLastError(), "request " + std::to_string(code));
    return ok != 0;
  }

  void Close(Handle device) override { CloseHandle(reinterpret_cast<HANDLE>(device)); }
  DeviceFailure LastFailure() const override { return failure_; }
  std::string LastFailureDetail() const override { return detail_; }

 private:
  // The queries speak SCSI_PASS_THROUGH as a 32-bit process lays it out; a
  // 64-bit process must hand the driver its own layout (ULONG_PTR of 8
  // bytes), so the request is carried over and the reply carried back.
  bool ScsiPassThroughNative(HANDLE handle, const void* in, std::uint32_t inSize, void* out,
                             std::uint32_t outSize, std::uint32_t& bytesReturned) {
    // The request is copied out instead of cast, so the caller's block needs no particular
    // alignment.
    ScsiPassThrough request{};
    if (inSize < sizeof request) return false;
    std::memcpy(&request, in, sizeof request);
    // Header, sense and data sit in one block because the driver finds the two buffers by their
    // offsets from the header's start.
    struct {
      SCSI_PASS_THROUGH header;
      UCHAR sense[32];
      UCHAR data[256];
    } native{};
    // The driver writes up to this many bytes at the data offset, so a transfer of more than 256
    // would run past the end of native.
    if (request.DataTransferLength > sizeof native.data) return false;
    // Length covers the header alone, without the sense and data buffers behind it.
    native.header.Length = sizeof(SCSI_PASS_THROUGH);
    native.header.PathId = request.PathId;
    native.header.TargetId = request.TargetId;
    native.header.Lun = request.Lun;
    native.header.CdbLength = request.CdbLength;
    native.header.SenseInfoLength = request.SenseInfoLength;
    native.header.DataIn = request.DataIn;
    native.header.DataTransferLength = request.DataTransferLength;
    native.header.TimeOutValue = request.TimeOutValue;
    // The caller's offsets fit its shorter header and would be wrong here. The 64-bit header takes
    // 56 bytes, so sense starts at 56 and data at 88.
    native.header.DataBufferOffset = offsetof(decltype(native), data);
    native.header.SenseInfoOffset = offsetof(decltype(native), sense);
    std::memcpy(native.header.Cdb, request.Cdb, sizeof request.Cdb);
    DWORD returned = 0;
    // The reply runs from the header to the end of the requested data: a 36-byte transfer gives 88
    // + 36 = 124.
    const DWORD nativeOut =
        static_cast<DWORD>(offsetof(decltype(native), data) + request.DataTransferLength);
    // Only the header goes in, and no bytes of the caller's data buffer were copied to native, so
    // this path serves requests that read from the device.
    if (!DeviceIoControl(handle, IOCTL_SCSI_PASS_THROUGH, &native, sizeof(SCSI_PASS_THROUGH),
                         &native, nativeOut, &returned, nullptr)) {
      Note(GetLastError(), "SCSI pass-through");
      return false;
    }
    // Back into the caller's block: status, sense and data at its offsets.
    auto* block = static_cast<std::uint8_t*>(out);
    // request still holds the caller's own offsets. Only the status and the transferred length are
    // taken from the reply, so the header written back keeps the layout the caller expects.
    request.ScsiStatus = native.header.ScsiStatus;
    request.DataTransferLength = native.header.DataTransferLength;
    std::memcpy(block, &request, sizeof request);
    // Sense bytes are copied whole or not at all, depending on whether 32 bytes fit at the
    // caller's offset.
    if (request.SenseInfoOffset + sizeof native.sense <= outSize) {
      std::memcpy(block + request.SenseInfoOffset, native.sense, sizeof native.sense);
    }
    const std::size_t length = native.header.DataTransferLength;
    if (request.DataBufferOffset + length <= outSize) {
      std::memcpy(block + request.DataBufferOffset, native.data, length);
    }
    // The count is given in the caller's layout, not as the driver's `returned`: data at offset 80
    // with 36 bytes transferred gives 116.
    bytesReturned = static_cast<std::uint32_t>(request.DataBufferOffset + length);
    return true;
  }

  // Sorts a Windows error into a DeviceFailure and words it. Error 5, access denied, gives
  // kNoRights and "SCSI pass-through: Windows error 5 (run as administrator)"; 2 and 3 give
  // kNoDevice, and other codes kRefused.
  void Note(DWORD error, const std::string& what) {
    switch (error) {
      case ERROR_ACCESS_DENIED: failure_ = DeviceFailure::kNoRights; break;
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND: failure_ = DeviceFailure::kNoDevice; break;
      default: failure_ = DeviceFailure::kRefused;
    }
    detail_ = what + ": Windows error " + std::to_string(error) +
              (failure_ == DeviceFailure::kNoRights ? " (run as administrator)" : "");
  }

  DeviceFailure failure_ = DeviceFailure::kNone;
  // A later success resets failure_ but leaves this text as it was.
  std::string detail_;
};

// Libraries load from the system directory only: the program runs
// elevated, and a DLL of the same name planted beside it must never load.
class Win32ModuleSeam final : public ModuleSeam {
 public:
  Handle Load(std::string_view name) override {
    const std::string file(name);
    // A library that does not load comes back as nullptr and so as handle 0, which is what
    // WatchedModules tests for.
    return reinterpret_cast<Handle>(win32::LoadSystemLibrary(file.c_str()));
  }
  EntryPoint Resolve(Handle module, std::string_view name) override {
    const std::string entry(name);
    return reinterpret_cast<EntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), entry.c_str())));
  }
  void Free(Handle module) override { FreeLibrary(reinterpret_cast<HMODULE>(module)); }
};

class Win32UuidSeam final : public UuidSeam {
 public:
  // Calls a UUID function that the caller resolved at run time. The entry point must have the
  // signature and calling convention of Generator, since the casts check neither.
  std::int32_t Generate(ModuleSeam::EntryPoint generator, Uuid& uuid) override {
    using Generator = RPC_STATUS(RPC_ENTRY*)(UUID*);
    UUID value{};
    const RPC_STATUS status =
        reinterpret_cast<Generator>(reinterpret_cast<void*>(generator))(&value);
    static_assert(sizeof value == 16);
    // The bytes are copied in memory order whatever the status, so the node is in bytes 10 to 15.
    // A generator that writes nothing leaves zeros.
    std::memcpy(uuid.data(), &value, 16);
    return status;
  }
};

// Winsock needs the calls in order: Startup before Open, and Cleanup once for each successful
// Startup, after the sockets are closed.
class Win32SocketSeam final : public SocketSeam {
 public:
  void Startup(std::uint16_t version) override {
    WSADATA data;
    WSAStartup(version, &data);
  }
  Socket Open() override {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    return s == INVALID_SOCKET ? kInvalidSocket : static_cast<Socket>(s);
  }
  bool GetInterfaceList(ModuleSeam::EntryPoint wsaIoctl, Socket socket, void* buffer,
                        std::uint32_t bufferSize, std::uint32_t& bytesReturned) override {
    using Ioctl = int(WSAAPI*)(SOCKET, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD,
                               LPWSAOVERLAPPED, LPWSAOVERLAPPED_COMPLETION_ROUTINE);
    DWORD returned = 0;
    // The request takes no input. With no OVERLAPPED the call finishes before it returns, so
    // `returned` is final here.
    const int rc = reinterpret_cast<Ioctl>(reinterpret_cast<void*>(wsaIoctl))(
        static_cast<SOCKET>(socket), kSioGetInterfaceList, nullptr, 0, buffer, bufferSize,
        &returned, nullptr, nullptr);
    bytesReturned = returned;
    return rc == 0;
  }
  void Close(Socket socket) override { closesocket(static_cast<SOCKET>(socket)); }
  void Cleanup() override { WSACleanup(); }
  std::string HostName() override {
    char name[256] = {};
    DWORD size = sizeof name;
    // size goes in as the buffer's capacity and comes back as the name's length without the null.
    // A failed call gives an empty name.
    return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
  }
};

class Win32ProcessorSeam final : public ProcessorSeam {
 public:
  std::uint32_t ProcessorCount() override {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
  }
  // One mask word names every processor of the process's group; a process
  // whose threads span several groups gets an empty mask, which could not
  // be put back.
  bool GetAffinity(ProcessorSet& processors) override {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) {
      return false;
    }
    processors = ProcessorSet::FromMask(process);
    return true;
  }
  bool SetAffinity(const ProcessorSet& processors) override {
    // Set first, so that an early return already carries a reason.
    failure_ = AffinityFailure::kRefused;
    DWORD_PTR mask = 0;
    for (std::uint32_t p : processors.Members()) {
      // Shifting by the mask's width or more is undefined. The limit is 64 processors in a 64-bit
      // process and 32 in a 32-bit one; members 0 and 2 make mask 5.
      if (p >= sizeof mask * 8) return false;
      mask |= DWORD_PTR{1} << p;
    }
    if (SetProcessAffinityMask(GetCurrentProcess(), mask)) {
      failure_ = AffinityFailure::kNone;
      return true;
    }
    // Tells a job's limit from a plain refusal. With system mask 0111, asking for 1000 stays
    // kRefused because the system lacks that processor; with 1111 and a job that limits affinity
    // it becomes kOutOfReach.
    DWORD_PTR process = 0, system = 0;
    if (mask != 0 && GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
        (mask & ~system) == 0 && JobLimitsAffinity()) {
      failure_ = AffinityFailure::kOutOfReach;
    }
    return false;
  }
  AffinityFailure LastAffinityFailure() const override { return failure_; }
  bool HasCpuId() override { return ProcessorHasCpuId(); }
  CpuIdRegisters CpuIdLeaf1() override { return CpuIdLeaf1Registers(); }

 private:
  // Whether the job this process runs in keeps it to some processors: the
  // one way Windows keeps a process off a processor that the system has.
  static bool JobLimitsAffinity() {
    BOOL inJob = FALSE;
    // A null job handle asks about any job at all, and in the query below it means the job of the
    // calling process.
    if (!IsProcessInJob(GetCurrentProcess(), nullptr, &inJob) || !inJob) return false;
    JOBOBJECT_BASIC_LIMIT_INFORMATION limits{};
    return QueryInformationJobObject(nullptr, JobObjectBasicLimitInformation, &limits,
                                     sizeof limits, nullptr) &&
           (limits.LimitFlags & JOB_OBJECT_LIMIT_AFFINITY) != 0;
  }

  AffinityFailure failure_ = AffinityFailure::kNone;
};

}  // namespace

// The seams are built before the PlatformSeams that ties them together, and function statics end
// in reverse order, so it never outlives them.
PlatformSeams& SystemPlatform() {
  static Win32VersionSeam version;
  static Win32DeviceSeam device;
  static Win32ModuleSeam modules;
  static Win32UuidSeam uuid;
  static Win32SocketSeam sockets;
  static Win32ProcessorSeam processors;
  static PlatformSeams seams{version, device, modules, uuid, sockets, processors};
  return seams;
}

std::uint32_t PlatformFamily() {
  static const std::uint32_t family = SystemPlatform().version.PlatformId();
  return family;
}

// SystemPlatform() finishes its statics before the unit is complete, so the unit is destroyed
// while the module seam still exists.
const CnIpUnit& SystemCnIpUnit() {
  static CnIpUnit unit(SystemPlatform().modules);
  return unit;
}

MachineIdSources& SystemMachineIdSources() {
  // The units start in order on first use and end when the program does.
  static const std::uint32_t family = PlatformFamily();
  // The platform and the address unit are made while the arguments are evaluated, so they outlast
  // the sources that refer to them.
  static WindowsMachineIdSources sources(SystemPlatform(), SystemCnIpUnit(), family);
  return sources;
}

ProcessorSeam& SystemProcessors() { return SystemPlatform().processors; }

}  // namespace mc
