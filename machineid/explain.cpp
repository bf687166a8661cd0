#include "machineid/explain.h"

#include "machineid/CnHardWareInfo.h"
#include "machineid/GDS.h"
#include "machineid/drive_queries.h"
#include "machineid/drive_requests.h"
#include "machineid/platform_sources.h"
#include "text/hex.h"

namespace mc {

namespace {

// Passes every call on and keeps why the last open or request failed.
class WatchedDevice final : public DeviceSeam {
 public:
  explicit WatchedDevice(DeviceSeam& inner) : inner_(inner) {}

  std::string failure;  // empty when the last open and request went through

  Handle Open(std::string_view path, std::uint32_t access, std::uint32_t share) override {
    failure.clear();
    const Handle handle = inner_.Open(path, access, share);
    if (handle == kInvalidHandle) failure = Describe("the drive did not open");
    return handle;
  }
  bool IoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize,
                 void* out, std::uint32_t outSize, std::uint32_t& returned) override {
    const bool answered = inner_.IoControl(device, code, in, inSize, out, outSize, returned);
    if (!answered) failure = Describe("request refused");
    return answered;
  }
  void Close(Handle device) override { inner_.Close(device); }
  DeviceFailure LastFailure() const override { return inner_.LastFailure(); }
  std::string LastFailureDetail() const override { return inner_.LastFailureDetail(); }

 private:
  std::string Describe(const char* otherwise) const {
    const std::string detail = inner_.LastFailureDetail();
    const std::string suffix = detail.empty() ? "" : ": " + detail;
    switch (inner_.LastFailure()) {
      case DeviceFailure::kNoDevice: return "no device" + suffix;
      case DeviceFailure::kNoRights: return "no rights" + suffix;
      case DeviceFailure::kRefused: return "request refused" + suffix;
      case DeviceFailure::kNone: break;
    }
    return otherwise + suffix;
  }
  DeviceSeam& inner_;
};

class WatchedModules final : public ModuleSeam {
 public:
  explicit WatchedModules(ModuleSeam& inner) : inner_(inner) {}
  std::vector<std::string> notLoaded, notFound;
  Handle Load(std::string_view name) override {
    const Handle handle = inner_.Load(name);
    if (handle == 0) notLoaded.emplace_back(name);
    return handle;
  }
  EntryPoint Resolve(Handle module, std::string_view name) override {
    const EntryPoint entry = inner_.Resolve(module, name);
    if (entry == nullptr) notFound.emplace_back(name);
    return entry;
  }
  void Free(Handle module) override { inner_.Free(module); }

 private:
  ModuleSeam& inner_;
};

class WatchedUuids final : public UuidSeam {
 public:
  explicit WatchedUuids(UuidSeam& inner) : inner_(inner) {}
  std::vector<std::int32_t> statuses;
  std::int32_t Generate(ModuleSeam::EntryPoint generator, Uuid& uuid) override {
    statuses.push_back(inner_.Generate(generator, uuid));
    return statuses.back();
  }

 private:
  UuidSeam& inner_;
};

class WatchedProcessors final : public ProcessorSeam {
 public:
  explicit WatchedProcessors(ProcessorSeam& inner) : inner_(inner) {}
  bool affinityRead = true, firstSelected = true;
  int selections = 0;

  std::uint32_t ProcessorCount() override { return inner_.ProcessorCount(); }
  bool GetAffinity(ProcessorSet& processors) override {
    affinityRead = inner_.GetAffinity(processors);
    return affinityRead;
  }
  bool SetAffinity(const ProcessorSet& processors) override {
    const bool ok = inner_.SetAffinity(processors);
    if (selections++ == 0) firstSelected = ok;
    return ok;
  }
  AffinityFailure LastAffinityFailure() const override { return inner_.LastAffinityFailure(); }
  bool HasCpuId() override { return inner_.HasCpuId(); }
  CpuIdRegisters CpuIdLeaf1() override { return inner_.CpuIdLeaf1(); }

 private:
  ProcessorSeam& inner_;
};

std::string FamilyReason(std::uint32_t family) {
  if (family == kPlatformWin32Windows) return "the 9x family has no such request";
  return "platform family " + std::to_string(family) + " has no drive requests";
}

SourceReading Found(std::string value, std::string whyEmpty) {
  if (!value.empty()) return {std::move(value), ""};
  return {"", std::move(whyEmpty)};
}

// S and M: one identify request.
void ReadDriveTexts(const DriveQuerySeams& drive, const WatchedDevice& device,
                    SourceReading& serial, SourceReading& model) {
  const DriveIdentity identity = ReadDriveIdentity(drive, 0);
  std::string failed;
  if (drive.platformFamily == kPlatformWin32Windows) {
    failed = "the controller did not answer";
  } else if (drive.platformFamily != kPlatformWin32NT) {
    failed = FamilyReason(drive.platformFamily);
  } else {
    failed = device.failure;
  }
  serial = Found(identity.serial,
                 failed.empty() ? "the identify data holds no serial number" : failed);
  model = Found(identity.model, drive.platformFamily == kPlatformWin32Windows
                                    ? "the 9x family's query gives no model"
                                : failed.empty() ? "the identify data holds no model"
                                                 : failed);
}

SourceReading ReadUnitSerialSource(const DriveQuerySeams& drive, const WatchedDevice& device) {
  const UnitSerialReply reply = ReadUnitSerialReply(drive, 0);
  std::string why;
  if (drive.platformFamily != kPlatformWin32NT) {
    why = FamilyReason(drive.platformFamily);
  } else if (!reply.answered) {
    why = device.failure;
  } else if (reply.pageCode != kUnitSerialNumberPage) {
    why = "reply for another page (0x" + HexDigits(reply.pageCode, 2) + ")";
  } else {
    why = "page length 0";
  }
  return Found(reply.serial, why);
}

SourceReading ReadAdapterSource(PlatformSeams& platform, const CnIpUnit& unit,
                                std::uint32_t family) {
  WatchedModules modules(platform.modules);
  WatchedUuids uuids(platform.uuid);
  std::string address;
  {
    const TCnIp ip(nullptr, {modules, uuids, platform.sockets, unit, family});
    address = ip.Mac_Address();
  }
  std::string why;
  if (!modules.notLoaded.empty()) {
    why = modules.notLoaded.front() + " did not load";
  } else if (!modules.notFound.empty()) {
    why = "no " + modules.notFound.front() + " entry point";
  } else if (!uuids.statuses.empty() && uuids.statuses.back() != kRpcSOk) {
    const std::int32_t status = uuids.statuses.back();
    why = "UUID status " + std::to_string(status) + " on the " +
          (uuids.statuses.size() == 1 ? "first" : "second") + " call" +
          (status == kRpcSUuidLocalOnly ? " (RPC_S_UUID_LOCAL_ONLY: no network adapter)"
           : status == kRpcSCallFailed  ? " (RPC_S_CALL_FAILED)"
                                        : "");
  } else {
    why = "the two UUIDs' nodes differ: no stable adapter address";
  }
  return Found(address, why);
}

SourceReading ReadProcessorSource(ProcessorSeam& inner) {
  WatchedProcessors processors(inner);
  const TCnCpuId cpu(processors);
  std::string why;
  if (cpu.FirstProcessorOutOfReach()) {
    why = "processor 0 is out of reach: " + ProcessorOutOfReachDetail(cpu);
  } else if (cpu.ProcessorCount() <= 0) {
    why = "no processors reported";
  } else if (!processors.affinityRead) {
    why = "the process affinity cannot be read";
  } else if (!processors.firstSelected) {
    why = "processor 0 cannot be selected";
  } else {
    why = "processor 0 has no CPUID";
  }
  return Found(cpu.FirstProcessorId(), why);
}

}  // namespace

MachineIdReading ReadMachineId(PlatformSeams& platform, PortSeam& ports, const CnIpUnit& unit,
                               std::uint32_t family, bool special) {
  MachineIdReading reading;
  WatchedDevice device(platform.device);
  const DriveQuerySeams drive{device, ports, family};
  ReadDriveTexts(drive, device, reading.sources[kSerialSource], reading.sources[kModelSource]);
  reading.sources[kUnitSerialSource] = ReadUnitSerialSource(drive, device);
  reading.sources[kAdapterSource] = ReadAdapterSource(platform, unit, family);
  reading.sources[kProcessorSource] = ReadProcessorSource(platform.processors);

  // The rule and the choice, by what the real composition asks for.
  PlatformSeams watched{platform.version, device, platform.modules, platform.uuid,
                        platform.sockets, platform.processors};
  PlatformMachineIdSources sources(watched, ports, unit, family);
  const ChosenMachineId chosen = ChooseMachineId(sources, special);
  reading.primary = chosen.primary;
  reading.primaryRule = chosen.primaryRule;
  reading.primarySources = chosen.primarySources;
  reading.usedSources = chosen.sources;
  reading.secondaryChosen = chosen.SecondaryChosen();
  reading.secondary = chosen.secondary ? *chosen.secondary : GetSecondaryMachineId(sources);
  reading.shortfall = chosen.shortfall;
  reading.primaryShortfall = chosen.primaryShortfall;
  return reading;
}

std::string RegistersThatDiffer(const std::string& a, const std::string& b) {
  static constexpr const char* kNames[] = {"EAX", "EBX", "ECX", "EDX"};
  std::string names;
  if (a.size() != kProcessorIdLength || b.size() != kProcessorIdLength) return names;
  for (int r = 0; r < 4; ++r) {
    if (a.substr(8 * r, 8) == b.substr(8 * r, 8)) continue;
    names += (names.empty() ? "" : ", ") + std::string(kNames[r]);
  }
  return names;
}

MachineIdExplanation ExplainMachineId(PlatformSeams& platform, PortSeam& ports,
                                      const CnIpUnit& cnIpUnit, std::uint32_t platformFamily,
                                      bool special) {
  const MachineIdReading first = ReadMachineId(platform, ports, cnIpUnit, platformFamily, special);
  const MachineIdReading second = ReadMachineId(platform, ports, cnIpUnit, platformFamily, special);

  MachineIdExplanation explanation;
  for (std::size_t i = 0; i < kSourceCount; ++i) {
    SourceExplanation source;
    source.key = kSources[i].key;
    source.description = kSources[i].description;
    source.value = first.sources[i].value;
    source.whyEmpty = first.sources[i].whyEmpty;
    const std::string& again = second.sources[i].value;
    if (again != source.value) {
      source.secondReading = again;
      const std::string registers =
          i == kProcessorSource ? RegistersThatDiffer(source.value, again) : std::string();
      source.difference =
          registers.empty() ? "the value changed between two readings" : registers + " changed";
    }
    explanation.sources.push_back(source);
  }
  explanation.primaryRule = NameOf(first.primaryRule).name;
  explanation.primary = first.primary;
  explanation.secondary = first.secondary;
  explanation.secondaryChosen = first.secondaryChosen;
  explanation.shortfall = first.shortfall;
  explanation.primaryShortfall = first.primaryShortfall;
  return explanation;
}

}  // namespace mc
