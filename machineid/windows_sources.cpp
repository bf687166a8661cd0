/*
 * Reads a machine's drive, adapter and processor identifiers through the platform seams and pairs
 * an empty result with its reason. The drive and adapter reads wrap the seams in watchers that
 * live for one call: the query runs through them, and what they recorded explains a missing value.
 * Drive and processor readings are also noted in a shared shortfall, which gathers until
 * TakeShortfall hands it over. On a platform family other than NT the drives are never opened.
 */
#include "machineid/windows_sources.h"

#include <string>
#include <utility>
#include <vector>

#include "machineid/drive_queries.h"
#include "machineid/processor_source.h"

namespace mc {

namespace {

// Passes every call on and keeps why the last open or request failed.
class WatchedDevice final : public DeviceSeam {
 public:
  explicit WatchedDevice(DeviceSeam& inner) : inner_(inner) {}

  // Unanswered when the last open or request did not go through.
  std::optional<SourceReading> failure;

  Handle Open(std::string_view path, std::uint32_t access, std::uint32_t share) override {
    // Each open starts afresh, so a path that failed earlier leaves no trace once a later one
    // opens.
    failure.reset();
    const Handle handle = inner_.Open(path, access, share);
    // Described at once, because the inner device keeps only its latest failure.
    if (handle == kInvalidHandle) failure = Describe("the drive did not open");
    return handle;
  }
  bool IoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t& returned) override {
    const bool answered = inner_.IoControl(device, code, in, inSize, out, outSize, returned);
    if (!answered) failure = Describe("request refused");
    return answered;
  }
  void Close(Handle device) override { inner_.Close(device); }
  DeviceFailure LastFailure() const override { return inner_.LastFailure(); }
  std::string LastFailureDetail() const override { return inner_.LastFailureDetail(); }

 private:
  // A device that failed without saying how still refused.
  SourceReading Describe(const char* otherwise) const {
    const std::string detail = inner_.LastFailureDetail();
    const DeviceFailure failure = inner_.LastFailure();
    if (failure != DeviceFailure::kNone) return Unanswered(failure, detail);
    // The general wording stands alone when there is no detail; otherwise the detail follows it,
    // as in "request refused: " and the text.
    return Unanswered(SourceFailure::kRefused, detail,
                      otherwise + (detail.empty() ? "" : ": " + detail));
  }
  DeviceSeam& inner_;
};

// Passes module calls on and lists the names that failed, in call order, so front() is the first
// thing that went wrong.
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

// Keeps the status of every call, so the list's length also tells which call was the last.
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

std::string FamilyReason(std::uint32_t family) {
  return "platform family " + std::to_string(family) + " has no drive requests";
}

}  // namespace

WindowsMachineIdSources::WindowsMachineIdSources(PlatformSeams& platform, const CnIpUnit& cnIpUnit,
                                                 std::uint32_t platformFamily)
    : platform_(platform), cnIpUnit_(cnIpUnit), platformFamily_(platformFamily) {}

SourceShortfall WindowsMachineIdSources::TakeShortfall() {
  // Leaves an empty shortfall behind, so a second call returns only what was noted since the
  // first.
  return std::exchange(shortfall_, SourceShortfall());
}

DriveReading WindowsMachineIdSources::ReadDriveIdentity(int driveIndex) {
  if (platformFamily_ != kPlatformWin32NT) {
    return DriveUnanswered(Unanswered(SourceFailure::kRefused, "", FamilyReason(platformFamily_)));
  }
  WatchedDevice device(platform_.device);
  // The mc:: is needed: inside this method the plain name finds the member function, which hides
  // the free one.
  const DriveIdentity identity =
      mc::ReadDriveIdentity(device, static_cast<std::uint16_t>(driveIndex));
  const DriveReading reading =
      device.failure ? DriveUnanswered(*device.failure) : DriveTextsReading(identity);
  // Only the serial counts towards the shortfall; the other drive texts do not.
  Note(reading.serial);
  return reading;
}

SourceReading WindowsMachineIdSources::ReadScsiUnitSerial(int driveIndex) {
  if (platformFamily_ != kPlatformWin32NT) {
    return Unanswered(SourceFailure::kRefused, "", FamilyReason(platformFamily_));
  }
  WatchedDevice device(platform_.device);
  const UnitSerialReply reply = ReadUnitSerialReply(device, static_cast<std::uint16_t>(driveIndex));
  // An answered reply counts even if some request failed on the way. The recorded failure is used
  // only when no answer came.
  const SourceReading reading =
      reply.answered || !device.failure ? UnitSerialReading(reply) : *device.failure;
  Note(reading);
  return reading;
}

SourceReading WindowsMachineIdSources::ReadAdapterAddress() {
  WatchedModules modules(platform_.modules);
  WatchedUuids uuids(platform_.uuid);
  std::string address;
  {
    // The inner block ends ip before the records are read, and the watchers are declared outside
    // it so that they outlive the object they were passed to.
    const TCnIp ip(nullptr, {modules, uuids, platform_.sockets, cnIpUnit_, platformFamily_});
    address = ip.Mac_Address();
  }
  if (!address.empty()) return Answered(address, "");
  // Causes are checked in the order the steps depend on each other: library, entry point, then
  // UUID status. An address that was found has already returned, whatever failed on the way.
  if (!modules.notLoaded.empty()) {
    return Unanswered(SourceFailure::kRefused, "", modules.notLoaded.front() + " did not load");
  }
  if (!modules.notFound.empty()) {
    return Unanswered(SourceFailure::kRefused, "",
                      "no " + modules.notFound.front() + " entry point");
  }
  // The last status decides. With RPC_S_UUID_LOCAL_ONLY, 1824, after one success, the reason reads
  // "UUID status 1824 on the second call (RPC_S_UUID_LOCAL_ONLY: no network adapter)", and the
  // failure is kNoDevice instead of kRefused.
  if (!uuids.statuses.empty() && uuids.statuses.back() != kRpcSOk) {
    const std::int32_t status = uuids.statuses.back();
    return Unanswered(
        status == kRpcSUuidLocalOnly ? SourceFailure::kNoDevice : SourceFailure::kRefused, "",
        "UUID status " + std::to_string(status) + " on the " +
            (uuids.statuses.size() == 1 ? "first" : "second") + " call" +
            (status == kRpcSUuidLocalOnly ? " (RPC_S_UUID_LOCAL_ONLY: no network adapter)"
             : status == kRpcSCallFailed  ? " (RPC_S_CALL_FAILED)"
                                          : ""));
  }
  // Nothing failed here, so this is an answer with an empty value, not an unanswered source.
  return Answered("", "the two UUIDs' nodes differ: no stable adapter address");
}

SourceReading WindowsMachineIdSources::ReadFirstProcessorId() {
  const SourceReading reading = ReadFirstProcessorSource(platform_.processors);
  Note(reading);
  return reading;
}

// Returns a text only when both drive 0 and an adapter address are missing; an empty string means
// that one of them was found or that the family's drives are not asked.
std::string WindowsMachineIdSources::MachineOutOfSight() {
  if (platformFamily_ != kPlatformWin32NT) return {};
  if (DriveIsThere(platform_.device, 0)) return {};
  // Taken straight after the drive check, while the device seam still holds the reason for drive
  // 0.
  const std::string noDrive = platform_.device.LastFailureDetail();
  if (!ReadAdapterAddress().value.empty()) return {};
  return MachineOutOfSightText(noDrive);
}

}  // namespace mc
