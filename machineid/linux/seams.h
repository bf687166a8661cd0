// The seams on Linux, other than the device seam (device.h).
#pragma once

#include <sched.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "machineid/linux/network_adapters.h"
#include "machineid/platform.h"
#include "machineid/linux/random.h"
#include "machineid/linux/sysfs.h"

namespace mc {

// Linux offers the NT family's device requests (the device seam answers
// them), so it reports itself as that family.
class LinuxVersionSeam final : public VersionSeam {
 public:
  std::uint32_t PlatformId() override { return kPlatformWin32NT; }
};

// The two libraries the queries load, built into the program: "rpcrt4.dll"
// with UuidCreateSequential and UuidCreate, "WS2_32.DLL" with WSAIoctl
// (names matched without regard to case, as Windows does). No other
// library loads.
class LinuxModuleSeam final : public ModuleSeam {
 public:
  Handle Load(std::string_view name) override;
  EntryPoint Resolve(Handle module, std::string_view name) override;
  void Free(Handle) override {}

  static EntryPoint UuidCreateSequentialEntry();
  static EntryPoint UuidCreateEntry();
  static EntryPoint WSAIoctlEntry();
};

// UuidCreateSequential: a time-based UUID whose node is the permanent
// address of the first physical adapter; RPC_S_UUID_LOCAL_ONLY with
// a random node when there is none. UuidCreate: a random UUID. Where no
// random bytes are to be had, those two fail with RPC_S_CALL_FAILED.
class LinuxUuidSeam final : public UuidSeam {
 public:
  LinuxUuidSeam(linux_fs::Roots roots, PermanentAddressQuery permanentAddress,
                RandomSource random = SystemRandomSource());
  std::int32_t Generate(ModuleSeam::EntryPoint generator, Uuid& uuid) override;

 private:
  linux_fs::Roots roots_;
  PermanentAddressQuery permanentAddress_;
  RandomSource random_;
  std::uint64_t lastTimestamp_ = 0;
  std::uint16_t clockSequence_;
};

// The interface list from getifaddrs: IPv4 interfaces as INTERFACE_INFO.
class LinuxSocketSeam final : public SocketSeam {
 public:
  void Startup(std::uint16_t) override {}
  Socket Open() override;
  bool GetInterfaceList(ModuleSeam::EntryPoint wsaIoctl, Socket socket, void* buffer,
                        std::uint32_t bufferSize, std::uint32_t& bytesReturned) override;
  void Close(Socket socket) override;
  void Cleanup() override {}
  std::string HostName() override;
};

// The kernel's affinity calls for the calling thread and its list of the
// processors online; tests put a model of a kernel in its place.
class ProcessorKernel {
 public:
  virtual ~ProcessorKernel() = default;
  // sched_getaffinity and sched_setaffinity: 0, or the errno value.
  virtual int GetAffinity(std::size_t setSize, cpu_set_t* set) = 0;
  virtual int SetAffinity(std::size_t setSize, const cpu_set_t* set) = 0;
  // The online list (e.g. "0-255"), or nullopt when unreadable.
  virtual std::optional<std::string> OnlineProcessors() = 0;
};

// The running kernel's.
ProcessorKernel& SystemProcessorKernel();

// The calling thread's affinity (the program has one thread when it asks)
// in CPU sets as large as the kernel's, CPUID and the EFLAGS ID test on
// x86; no CPUID elsewhere.
class LinuxProcessorSeam final : public ProcessorSeam {
 public:
  explicit LinuxProcessorSeam(ProcessorKernel& kernel) : kernel_(kernel) {}
  // The processors online.
  std::uint32_t ProcessorCount() override;
  bool GetAffinity(ProcessorSet& processors) override;
  bool SetAffinity(const ProcessorSet& processors) override;
  AffinityFailure LastAffinityFailure() const override { return failure_; }
  bool HasCpuId() override;
  CpuIdRegisters CpuIdLeaf1() override;

 private:
  ProcessorSet Online();

  ProcessorKernel& kernel_;
  std::size_t setBits_ = 0;  // the size of CPU set the kernel last accepted
  AffinityFailure failure_ = AffinityFailure::kNone;
};

}  // namespace mc
