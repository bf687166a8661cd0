// The Windows operations behind the hardware queries of units GDS, CnIP and
// CnHardWareInfo, one small interface each, with no operating-system
// types. The Win32 backend (machineid/win32) answers them with the calls
// they are named after; tests put fakes in their place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machineid/processors.h"
#include "machineid/sources.h"

namespace mc {

// dwPlatformId of GetVersionExA.
inline constexpr std::uint32_t kPlatformWin32Windows = 1;  // the 9x family
inline constexpr std::uint32_t kPlatformWin32NT = 2;

class VersionSeam {
 public:
  virtual ~VersionSeam() = default;
  virtual std::uint32_t PlatformId() = 0;
};

// Why the last Open or IoControl of a device seam failed, for the front
// ends' explanations and their check for missing rights; the queries
// themselves only see the failure.
// kNone, kNoDevice (no such drive), kNoRights (the drive is there, but this
// process may not ask it), kRefused (the drive or its driver does not
// answer this request): a source's failures.
using DeviceFailure = SourceFailure;

// CreateFileA, DeviceIoControl, CloseHandle on device paths.
class DeviceSeam {
 public:
  using Handle = std::intptr_t;
  static constexpr Handle kInvalidHandle = -1;

  virtual ~DeviceSeam() = default;
  virtual Handle Open(std::string_view path, std::uint32_t desiredAccess,
                      std::uint32_t shareMode) = 0;
  // True on success; the reply is in `out`.
  virtual bool IoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize,
                         void* out, std::uint32_t outSize, std::uint32_t& bytesReturned) = 0;
  virtual void Close(Handle device) = 0;

  virtual DeviceFailure LastFailure() const { return DeviceFailure::kNone; }
  // What the failure was about, for people (e.g. "no rights to /dev/sda").
  virtual std::string LastFailureDetail() const { return {}; }
};

// CreateFileA's flags as the drive queries pass them.
inline constexpr std::uint32_t kGenericRead = 0x80000000;
inline constexpr std::uint32_t kGenericWrite = 0x40000000;
inline constexpr std::uint32_t kFileShareRead = 0x1;
inline constexpr std::uint32_t kFileShareWrite = 0x2;

// LoadLibraryA, GetProcAddress, FreeLibrary.
class ModuleSeam {
 public:
  using Handle = std::uintptr_t;  // 0: not loaded
  using EntryPoint = void (*)();  // nullptr: not found

  virtual ~ModuleSeam() = default;
  virtual Handle Load(std::string_view name) = 0;
  virtual EntryPoint Resolve(Handle module, std::string_view name) = 0;
  virtual void Free(Handle module) = 0;
};

// The RPC runtime's statuses that this tool tells apart.
inline constexpr std::int32_t kRpcSOk = 0;
inline constexpr std::int32_t kRpcSCallFailed = 1726;     // RPC_S_CALL_FAILED
inline constexpr std::int32_t kRpcSUuidLocalOnly = 1824;  // RPC_S_UUID_LOCAL_ONLY: no adapter

// Calls a UUID generator resolved from the RPC runtime (UuidCreate,
// UuidCreateSequential): fills 16 bytes in the platform's layout, returns
// the RPC status.
class UuidSeam {
 public:
  using Uuid = std::array<std::uint8_t, 16>;
  virtual ~UuidSeam() = default;
  virtual std::int32_t Generate(ModuleSeam::EntryPoint generator, Uuid& uuid) = 0;
};

// Windows Sockets as the interface enumeration uses it: WSAStartup,
// socket(AF_INET, SOCK_STREAM, 0), WSAIoctl(SIO_GET_INTERFACE_LIST) through
// the entry point resolved at unit start, closesocket, WSACleanup.
class SocketSeam {
 public:
  using Socket = std::intptr_t;
  static constexpr Socket kInvalidSocket = -1;

  virtual ~SocketSeam() = default;
  virtual void Startup(std::uint16_t version) = 0;
  virtual Socket Open() = 0;
  // The INTERFACE_INFO array into `buffer`; true on success.
  virtual bool GetInterfaceList(ModuleSeam::EntryPoint wsaIoctl, Socket socket, void* buffer,
                                std::uint32_t bufferSize, std::uint32_t& bytesReturned) = 0;
  virtual void Close(Socket socket) = 0;
  virtual void Cleanup() = 0;
  // The computer's network name.
  virtual std::string HostName() = 0;
};

// Every seam of one platform.
struct PlatformSeams {
  VersionSeam& version;
  DeviceSeam& device;
  ModuleSeam& modules;
  UuidSeam& uuid;
  SocketSeam& sockets;
  ProcessorSeam& processors;
};

}  // namespace mc
