// The C interface over the tool's own code: the compositions of GDS, the
// machine code as every front end makes it (app/machine_code.h), the
// decoder. Nothing of C++ crosses it: every entry point catches what
// the code below may throw.
#include "machinecode.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "app/machine_code.h"
#include "app/refusals.h"
#include "app/registration_check.h"
#include "branding.h"
#include "issuer/decoded_code.h"
#include "issuer/registration_days.h"
#include "machinecode/decrypt.h"
#include "machineid/GDS.h"
#include "machineid/system.h"
#include "text/hex.h"
#include "text/showable.h"
#include "text/white_space.h"
#include "version.h"

namespace {

thread_local std::string lastMessage;

// The hardware queries change the processor affinity for a moment: one
// caller at a time.
std::mutex& MachineLock() {
  static std::mutex lock;
  return lock;
}

mc_status Fail(mc_status status, std::string message) {
  lastMessage = std::move(message);
  return status;
}

// What putting a text into a caller's buffer came to: MC_OK, or a failing
// status with the message that names the buffer.
struct Placed {
  mc_status status = MC_OK;
  std::string message;
};

// `text` into the caller's buffer for the `what` ("identifier", "name",
// ...), as much as fits, always terminated.
Placed Place(std::string_view what, std::string_view text, char* out, size_t size, size_t* needed) {
  const std::string buffer = "the " + std::string(what) + " buffer";
  if (out == nullptr && size > 0) {
    return {MC_INVALID_ARGUMENT,
            buffer + " is NULL with a size of " + std::to_string(size) + " bytes"};
  }
  if (needed != nullptr) *needed = text.size() + 1;
  const std::string wanted = std::to_string(text.size() + 1) + " bytes are needed";
  if (size == 0) return {MC_BUFFER_TOO_SMALL, buffer + " has no room (size 0): " + wanted};
  const size_t copied = text.size() < size ? text.size() : size - 1;
  std::memcpy(out, text.data(), copied);
  out[copied] = '\0';
  if (copied < text.size()) {
    return {MC_BUFFER_TOO_SMALL, buffer + " holds " + std::to_string(size) + " bytes, " + wanted};
  }
  return {};
}

mc_status Put(std::string_view what, std::string_view text, char* out, size_t size,
              size_t* needed) {
  Placed placed = Place(what, text, out, size, needed);
  if (placed.status == MC_OK) return MC_OK;
  return Fail(placed.status, std::move(placed.message));
}

// Runs `body`, turning whatever escapes it into a status.
template <typename Body>
mc_status Guarded(Body body) noexcept {
  try {
    lastMessage.clear();
    return body();
  } catch (const std::exception& e) {
    return Fail(MC_INTERNAL_ERROR, std::string("internal error: ") + e.what());
  } catch (...) {
    return Fail(MC_INTERNAL_ERROR, "internal error");
  }
}

// The status of a refusal: its exit code, by the table that gives the
// command line its exit codes.
mc_status StatusOf(mc::RefusalKind kind) { return static_cast<mc_status>(mc::ExitCodeOf(kind)); }

// Each refusal's status as machinecode.h names it, against the table.
struct StatusName {
  mc::RefusalKind refusal;
  mc_status status;
};
constexpr StatusName kStatusNames[] = {
    {mc::RefusalKind::kNameTooShort, MC_NAME_TOO_SHORT},
    {mc::RefusalKind::kNameNotEncodable, MC_NAME_NOT_ENCODABLE},
    {mc::RefusalKind::kNameHasControlCharacter, MC_NAME_HAS_CONTROL_CHARACTER},
    {mc::RefusalKind::kNameTooLong, MC_NAME_TOO_LONG},
    {mc::RefusalKind::kRightsMissing, MC_RIGHTS_MISSING},
    {mc::RefusalKind::kProcessorOutOfReach, MC_PROCESSOR_OUT_OF_REACH},
    {mc::RefusalKind::kMachineNotVisible, MC_MACHINE_NOT_VISIBLE},
};
constexpr bool StatusesMatchTheTable() {
  for (const StatusName& name : kStatusNames) {
    if (mc::ExitCodeOf(name.refusal) != name.status) return false;
  }
  for (const mc::EndingRow& row : mc::kEndings) {
    if (!row.refusal) continue;
    int named = 0;
    for (const StatusName& name : kStatusNames) named += name.refusal == *row.refusal;
    if (named != 1) return false;
  }
  return static_cast<int>(mc::kExitSuccess) == static_cast<int>(MC_OK);
}
static_assert(StatusesMatchTheTable(),
              "machinecode.h names every refusal's status once, with its exit code");

struct VerdictName {
  mc::RegistrationVerdict verdict;
  mc_status status;
};
constexpr VerdictName kVerdictNames[] = {
    {mc::RegistrationVerdict::kMalformed, MC_REGISTRATION_MALFORMED},
    {mc::RegistrationVerdict::kForged, MC_REGISTRATION_FORGED},
    {mc::RegistrationVerdict::kOtherName, MC_REGISTRATION_OTHER_NAME},
    {mc::RegistrationVerdict::kOtherMachine, MC_REGISTRATION_OTHER_MACHINE},
    {mc::RegistrationVerdict::kExpired, MC_REGISTRATION_EXPIRED},
    {mc::RegistrationVerdict::kUnavailable, MC_REGISTRATION_UNAVAILABLE},
};
constexpr bool VerdictsMatchTheTable() {
  for (const VerdictName& name : kVerdictNames) {
    if (mc::ExitCodeOf(name.verdict) != name.status) return false;
  }
  for (const mc::EndingRow& row : mc::kEndings) {
    if (!row.verdict) continue;
    int named = 0;
    for (const VerdictName& name : kVerdictNames) named += name.verdict == *row.verdict;
    if (named != 1) return false;
  }
  return true;
}
static_assert(VerdictsMatchTheTable(),
              "machinecode.h names every registration verdict's status once, with its exit code");

// What a call that reads the machine refused, as its status and message.
mc_status Refused(const mc::Refusal& refusal) {
  return Fail(StatusOf(refusal.kind), refusal.message);
}

mc_status StatusOf(mc::RegistrationVerdict verdict) {
  return static_cast<mc_status>(mc::ExitCodeOf(verdict));
}

// FNV-1a, 64 bits, over the three settings: it tells builds apart and
// shows none of them.
std::string Fingerprint() {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const std::uint16_t value :
       {mc::MachineCodeKey, mc::KeyStreamMultiplier, mc::KeyStreamAddend}) {
    for (const int shift : {8, 0}) {
      hash ^= static_cast<std::uint8_t>(value >> shift);
      hash *= 0x100000001B3ULL;
    }
  }
  return mc::HexDigits(static_cast<std::uint32_t>(hash >> 32), 8) +
         mc::HexDigits(static_cast<std::uint32_t>(hash), 8);
}

}  // namespace

extern "C" {

const char* mc_version(void) { return MACHINECODE_VERSION; }

const char* mc_branding_fingerprint(void) {
  static const std::string fingerprint = Fingerprint();
  return fingerprint.c_str();
}

const char* mc_status_text(mc_status status) {
  switch (status) {
    case MC_OK: return "success";
    case MC_BUFFER_TOO_SMALL: return "the buffer is too small";
    case MC_INVALID_ARGUMENT: return "an argument is NULL";
    case MC_NAME_TOO_SHORT: return "the name has fewer than 5 bytes after trimming";
    case MC_NAME_NOT_ENCODABLE:
      return "the name has a character that code page 936 cannot represent";
    case MC_RIGHTS_MISSING: return "a hardware source needs rights this process lacks";
    case MC_PROCESSOR_OUT_OF_REACH:
      return "the identifier rests on processor 0, which this process may not use";
    case MC_NAME_HAS_CONTROL_CHARACTER: return "the name has a control character inside";
    case MC_MACHINE_NOT_VISIBLE:
      return "this process sees no disk and no network adapter of the machine";
    case MC_NAME_TOO_LONG: return "the name is longer than the tool takes";
    case MC_MALFORMED_CODE: return "not a machine code of this build";
    case MC_REGISTRATION_MALFORMED: return "not a registration code";
    case MC_REGISTRATION_FORGED:
      return "the registration code's signature does not verify with the vendor's key";
    case MC_REGISTRATION_OTHER_NAME: return "the registration code was issued for another name";
    case MC_REGISTRATION_OTHER_MACHINE:
      return "the registration code was issued for another machine";
    case MC_REGISTRATION_EXPIRED: return "the registration code has expired";
    case MC_REGISTRATION_UNAVAILABLE:
      return "no public key to check registration codes with is built in or given";
    case MC_INTERNAL_ERROR: return "internal error";
  }
  return "unknown status";
}

mc_status mc_last_message(char* text, size_t size, size_t* needed) {
  // Not Guarded: that would clear the message it is asked for.
  try {
    // The message stays as it is, whatever this call comes to: a size
    // query and the call that follows it must read the same one.
    const std::string message = lastMessage;
    return Place("message", message, text, size, needed).status;
  } catch (...) {
    return MC_INTERNAL_ERROR;
  }
}

mc_status mc_primary_identifier(char* identifier, size_t size, size_t* needed) {
  return Guarded([&] {
    const std::lock_guard<std::mutex> lock(MachineLock());
    return Put("identifier",
               mc::ShowableUtf8(mc::GetPrimaryMachineId(mc::SystemMachineIdSources())), identifier,
               size, needed);
  });
}

mc_status mc_secondary_identifier(char* identifier, size_t size, size_t* needed) {
  return Guarded([&] {
    const std::lock_guard<std::mutex> lock(MachineLock());
    return Put("identifier",
               mc::ShowableUtf8(mc::GetSecondaryMachineId(mc::SystemMachineIdSources())),
               identifier, size, needed);
  });
}

mc_status mc_dialog_identifier(int special, char* identifier, size_t size, size_t* needed) {
  return Guarded([&] {
    const std::lock_guard<std::mutex> lock(MachineLock());
    const std::variant<std::string, mc::Refusal> chosen =
        mc::ChooseIdentifier(mc::SystemMachineIdSources(), special != 0);
    if (const mc::Refusal* refusal = std::get_if<mc::Refusal>(&chosen)) return Refused(*refusal);
    return Put("identifier", mc::ShowableUtf8(std::get<std::string>(chosen)), identifier, size,
               needed);
  });
}

mc_status mc_machine_code(const char* name, int special, char* code, size_t size, size_t* needed) {
  return Guarded([&] {
    if (name == nullptr) return Fail(MC_INVALID_ARGUMENT, "the name is NULL");
    const std::lock_guard<std::mutex> lock(MachineLock());
    const std::variant<std::string, mc::Refusal> made =
        mc::MakeMachineCode(mc::SystemMachineIdSources(), name, special != 0);
    if (const mc::Refusal* refusal = std::get_if<mc::Refusal>(&made)) return Refused(*refusal);
    return Put("code", std::get<std::string>(made), code, size, needed);
  });
}

mc_status mc_decode(const char* code, char* identifier, size_t identifier_size,
                    size_t* identifier_needed, char* name, size_t name_size, size_t* name_needed) {
  return Guarded([&] {
    if (code == nullptr) return Fail(MC_INVALID_ARGUMENT, "the code is NULL");
    mc::DecodedMachineCode decoded;
    try {
      decoded = mc::DecodeMachineCode(mc::WithoutWhiteSpace(code), mc::MachineCodeKey);
    } catch (const mc::MachineCodeFormatError& e) {
      return Fail(MC_MALFORMED_CODE, e.what());
    }
    // Both buffers are filled and both sizes set; the status is the first
    // buffer's that failed, and so is the message.
    Placed first = Place("identifier", mc::ShowableUtf8(decoded.identifier), identifier,
                         identifier_size, identifier_needed);
    Placed second = Place("name", mc::ShowableUtf8(decoded.name), name, name_size, name_needed);
    Placed& failed = first.status != MC_OK ? first : second;
    if (failed.status == MC_OK) return MC_OK;
    return Fail(failed.status, std::move(failed.message));
  });
}

mc_status mc_check_registration(const char* registration, const char* name, const char* public_key,
                                char* expires, size_t expires_size, size_t* expires_needed,
                                char* features, size_t features_size, size_t* features_needed) {
  return Guarded([&] {
    if (registration == nullptr) return Fail(MC_INVALID_ARGUMENT, "the registration code is NULL");
    if (name == nullptr) return Fail(MC_INVALID_ARGUMENT, "the name is NULL");
    mc::PublicKey key;
    if (public_key == nullptr) {
      std::variant<mc::PublicKey, std::string> builtIn = mc::BuiltInRegistrationKey();
      if (std::string* why = std::get_if<std::string>(&builtIn)) {
        return Fail(MC_REGISTRATION_UNAVAILABLE, std::move(*why));
      }
      key = std::get<mc::PublicKey>(builtIn);
    } else {
      std::string error;
      std::optional<mc::PublicKey> given = mc::ReadPublicKeyText(public_key, error);
      if (!given) return Fail(MC_INVALID_ARGUMENT, "the public key cannot be used: " + error);
      key = *given;
    }
    const std::optional<std::uint16_t> today = mc::TodayUtc();
    if (!today) return Fail(MC_INTERNAL_ERROR, "the system clock is outside 1970 to 2149");
    mc::RegistrationCheck check;
    {
      const std::lock_guard<std::mutex> lock(MachineLock());
      check = mc::CheckRegistration(registration, name, key, mc::SystemMachineIdSources(), *today);
    }
    if (check.failure) {
      if (const mc::Refusal* refusal = std::get_if<mc::Refusal>(&*check.failure)) {
        return Refused(*refusal);
      }
      return Fail(StatusOf(std::get<mc::RegistrationVerdict>(*check.failure)), check.message);
    }
    const mc::RegistrationContent& content = check.code->content;
    Placed first =
        Place("expiry", content.expiresDay ? mc::DayText(*content.expiresDay) : std::string(),
              expires, expires_size, expires_needed);
    Placed second = Place("features", content.features, features, features_size, features_needed);
    Placed& failed = first.status != MC_OK ? first : second;
    if (failed.status == MC_OK) return MC_OK;
    return Fail(failed.status, std::move(failed.message));
  });
}

}  // extern "C"
