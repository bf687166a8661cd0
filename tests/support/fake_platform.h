// Fakes of the platform seams: each answers as configured and records what
// it was asked, so tests can drive every failure and check that every
// device, library, socket and affinity change is undone.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "machineid/legacy/legacy_ports.h"
#include "machineid/platform.h"

namespace mc::test_support {

class FakeVersion final : public VersionSeam {
 public:
  std::uint32_t platformId = kPlatformWin32NT;
  std::uint32_t PlatformId() override { return platformId; }
};

class FakeDevice final : public DeviceSeam {
 public:
  struct Request {
    // Recorded before the reply is looked up, so refused requests appear here too.
    std::uint32_t code;
    std::vector<std::uint8_t> in;
    std::uint32_t outSize;
  };

  bool opens = true;
  // Per request code: nullopt refuses it; otherwise the bytes written to
  // the start of the output buffer.
  std::map<std::uint32_t, std::optional<std::vector<std::uint8_t>>> replies;

  // What LastFailure reports after a failed open or request.
  DeviceFailure failure = DeviceFailure::kRefused;
  std::string failureDetail = "refused";

  // These three lists grow together, one entry per Open, failed opens included.
  std::vector<std::string> openedPaths;
  std::vector<std::uint32_t> accesses, shares;
  std::vector<Request> requests;
  // Empty again once every opened device has been closed.
  std::set<Handle> openHandles;
  int closes = 0;

  Handle Open(std::string_view path, std::uint32_t access, std::uint32_t share) override {
    openedPaths.emplace_back(path);
    accesses.push_back(access);
    shares.push_back(share);
    // Cleared at the start of each open and request, so LastFailure speaks of the latest one only.
    last_ = DeviceFailure::kNone;
    if (!opens) {
      last_ = failure;
      return kInvalidHandle;
    }
    const Handle handle = nextHandle_++;
    openHandles.insert(handle);
    return handle;
  }
  bool IoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t& returned) override {
    // A request on a handle that was closed or never given out is a bug in the code under test, so
    // it throws instead of being refused like a device error.
    if (openHandles.count(device) == 0) throw std::logic_error("request on a closed device");
    const auto* bytes = static_cast<const std::uint8_t*>(in);
    // The input is copied, since the caller's buffer may be gone by the time a test looks at it.
    requests.push_back({code, std::vector<std::uint8_t>(bytes, bytes + inSize), outSize});
    last_ = DeviceFailure::kNone;
    const auto reply = replies.find(code);
    // A code with no entry is refused just like one mapped to nullopt, so tests need to configure
    // only the requests that succeed.
    if (reply == replies.end() || !reply->second) {
      last_ = failure;
      return false;
    }
    const std::vector<std::uint8_t>& data = *reply->second;
    // The copy is clipped to the caller's buffer: a 528-byte reply writes 512 bytes into a
    // 512-byte one.
    if (!data.empty()) std::memcpy(out, data.data(), std::min<std::size_t>(data.size(), outSize));
    returned = static_cast<std::uint32_t>(data.size());
    return true;
  }
  void Close(Handle device) override {
    if (openHandles.erase(device) == 0) throw std::logic_error("closing a device twice");
    ++closes;
  }
  DeviceFailure LastFailure() const override { return last_; }
  std::string LastFailureDetail() const override {
    return last_ == DeviceFailure::kNone ? "" : failureDetail;
  }

 private:
  // Handles count up and are not reused, so a stale one cannot pass for a device opened later.
  Handle nextHandle_ = 100;
  DeviceFailure last_ = DeviceFailure::kNone;
};

class FakeModules final : public ModuleSeam {
 public:
  // Names are matched exactly, case included. Removing one makes its Load fail.
  std::set<std::string> libraries = {"rpcrt4.dll", "WS2_32.DLL"};
  std::set<std::string> entryPoints = {"UuidCreateSequential", "UuidCreate", "WSAIoctl"};
  std::map<Handle, std::string> loaded;
  std::vector<std::string> resolved;

  // Distinct addresses standing for the named functions.
  static EntryPoint EntryFor(const std::string& name) {
    if (name == "UuidCreateSequential") return &Sequential;
    if (name == "UuidCreate") return &Create;
    if (name == "WSAIoctl") return &Ioctl;
    // Names without a function of their own share this address, so tests cannot tell them apart by
    // it.
    return &Other;
  }

  Handle Load(std::string_view name) override {
    // Zero means the library did not load, which is why next_ starts at 1.
    if (libraries.count(std::string(name)) == 0) return 0;
    loaded[next_] = std::string(name);
    return next_++;
  }
  EntryPoint Resolve(Handle module, std::string_view name) override {
    if (loaded.count(module) == 0) throw std::logic_error("resolving from a freed library");
    // Recorded before the lookup, so names that resolve to null are listed as well.
    resolved.emplace_back(name);
    return entryPoints.count(std::string(name)) ? EntryFor(std::string(name)) : nullptr;
  }
  void Free(Handle module) override {
    if (loaded.erase(module) == 0) throw std::logic_error("freeing a library twice");
  }

 private:
  // The bodies are empty because only the addresses matter: they let a test see which entry point
  // reached the UUID or socket fake.
  static void Sequential() {}
  static void Create() {}
  static void Ioctl() {}
  static void Other() {}
  Handle next_ = 1;
};

class FakeUuids final : public UuidSeam {
 public:
  struct Answer {
    std::int32_t status;
    Uuid uuid;
  };
  std::vector<Answer> answers;  // one per call, in order
  bool cycle = false;           // start again from the first answer when they run out
  std::vector<ModuleSeam::EntryPoint> generators;

  std::int32_t Generate(ModuleSeam::EntryPoint generator, Uuid& uuid) override {
    generators.push_back(generator);
    std::size_t call = generators.size() - 1;
    // With two answers the third call has index 2 and wraps to 0. The emptiness check avoids a
    // modulo by zero and leaves that case to the throw below, as an unexpected call.
    if (cycle && !answers.empty()) call %= answers.size();
    if (call >= answers.size()) throw std::logic_error("unexpected UUID call");
    uuid = answers[call].uuid;
    return answers[call].status;
  }

  // A UUID with `node` in bytes 10 to 15 and `seed` elsewhere.
  static Uuid WithNode(std::vector<std::uint8_t> node, std::uint8_t seed = 0x11) {
    Uuid uuid;
    uuid.fill(seed);
    // Written after the fill so that the node replaces the seed. It may have at most six bytes, or
    // it would run past the end of the UUID.
    std::copy(node.begin(), node.end(), uuid.begin() + 10);
    return uuid;
  }
};

class FakeSockets final : public SocketSeam {
 public:
  bool opens = true;
  std::optional<std::vector<std::uint8_t>> list;  // nullopt: the request fails
  // A test compares these to see that startups are matched by cleanups and opened sockets by
  // closes.
  int startups = 0, cleanups = 0, closes = 0;
  std::vector<ModuleSeam::EntryPoint> ioctlEntries;

  void Startup(std::uint16_t) override { ++startups; }
  // Each successful open gives the same number, so closes are counted rather than matched to a
  // socket.
  Socket Open() override { return opens ? 7 : kInvalidSocket; }
  bool GetInterfaceList(ModuleSeam::EntryPoint wsaIoctl, Socket, void* buffer, std::uint32_t size,
                        std::uint32_t& returned) override {
    ioctlEntries.push_back(wsaIoctl);
    // A list larger than the buffer fails the request and leaves both the buffer and the returned
    // size untouched.
    if (!list || list->size() > size) return false;
    if (!list->empty()) std::memcpy(buffer, list->data(), list->size());
    returned = static_cast<std::uint32_t>(list->size());
    return true;
  }
  void Close(Socket) override { ++closes; }
  void Cleanup() override { ++cleanups; }
  std::string HostName() override { return "TESTHOST"; }
};

// Processors 0 to 63, their sets written as masks.
class FakeProcessors final : public ProcessorSeam {
 public:
  std::uint32_t count = 2;
  bool affinityReadable = true;
  std::uint64_t processMask = 0x3;       // the affinity the process starts with
  std::set<std::uint32_t> unselectable;  // processors SetAffinity refuses
  std::set<std::uint32_t> outOfReach;    // refused as a cpuset would refuse them
  std::set<std::uint32_t> withoutCpuId;
  std::optional<std::uint32_t> throwsAt;  // CPUID faults on this processor
  std::function<CpuIdRegisters(std::uint32_t)> registers = [](std::uint32_t) {
    return CpuIdRegisters{0x000306A9, 0x02100800, 0x7FBAE3FF, 0xBFEBFBFF};
  };

  std::vector<std::uint64_t> masksSet, masksRead;
  AffinityFailure failure = AffinityFailure::kNone;

  std::uint32_t ProcessorCount() override { return count; }
  bool GetAffinity(ProcessorSet& processors) override {
    // The set is filled in even when affinityReadable is false; only the result tells the caller
    // of the failure.
    processors = ProcessorSet::FromMask(CurrentMask());
    masksRead.push_back(CurrentMask());
    return affinityReadable;
  }
  bool SetAffinity(const ProcessorSet& processors) override {
    std::uint64_t mask = 0;
    // Processors 0 and 2 give the mask 0x5. Numbers must stay below 64 for the shift to be valid.
    for (std::uint32_t p : processors.Members()) mask |= std::uint64_t{1} << p;
    // Attempts are recorded before the refusal checks, so refused masks are in the list too.
    masksSet.push_back(mask);
    failure = AffinityFailure::kNone;
    for (std::uint32_t p : unselectable) {
      // Only a mask of exactly this processor is refused: with 1 unselectable, 0x2 fails but 0x3
      // passes, so restoring the starting affinity still works.
      if (mask == std::uint64_t{1} << p) failure = AffinityFailure::kRefused;
    }
    for (std::uint32_t p : outOfReach) {
      // Checked second, so kOutOfReach wins for a processor that is in both sets.
      if (mask == std::uint64_t{1} << p) failure = AffinityFailure::kOutOfReach;
    }
    // A refusal returns before current_ changes, leaving the caller bound as it was.
    if (failure != AffinityFailure::kNone) return false;
    current_ = mask;
    return true;
  }
  AffinityFailure LastAffinityFailure() const override { return failure; }
  bool HasCpuId() override { return withoutCpuId.count(Current()) == 0; }
  CpuIdRegisters CpuIdLeaf1() override {
    if (throwsAt && *throwsAt == Current()) throw std::runtime_error("CPUID fault");
    return registers(Current());
  }

  // Until a SetAffinity succeeds, the starting affinity of the process applies.
  std::uint64_t CurrentMask() const { return current_.value_or(processMask); }
  // The processor the caller is bound to.
  std::uint32_t Current() const {
    for (std::uint32_t i = 0; i < 64; ++i) {
      // Only a mask with a single bit names a processor: 0x2 gives 1, while 0x3 falls through to
      // 99.
      if (CurrentMask() == std::uint64_t{1} << i) return i;
    }
    return 99;  // not bound to one processor
  }

 private:
  std::optional<std::uint64_t> current_;
};

class FakePorts final : public PortSeam {
 public:
  // Has no default, so a test must set it before the first In8. Reads are numbered from 0,
  // whatever the port.
  std::function<std::uint8_t(int)> status;  // by status read number
  std::vector<std::uint16_t> words = std::vector<std::uint16_t>(256, 0);
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
  long statusReads = 0;
  std::size_t wordReads = 0;

  std::uint8_t In8(std::uint16_t) override { return status(static_cast<int>(statusReads++)); }
  // Words are handed out in order whatever the port, and at() throws once they run out.
  std::uint16_t In16(std::uint16_t) override { return words.at(wordReads++); }
  void Out8(std::uint16_t port, std::uint8_t value) override { writes.emplace_back(port, value); }
};

}  // namespace mc::test_support
