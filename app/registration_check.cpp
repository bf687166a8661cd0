/*
 * Runs a registration code through a chain of checks that stops at the first failure, and reads
 * the built-in key that a caller can pass in. One RegistrationCheck travels down the chain,
 * gathering the parsed code and any differences; Failed and Refused add the failure and its
 * message on the way out. What was gathered before a failure therefore stays in the result.
 */
#include "app/registration_check.h"

#include <utility>

#include "app/machine_code.h"
#include "branding.h"
#include "issuer/identifier_forms.h"
#include "issuer/registration_days.h"

namespace mc {

namespace {

RegistrationCheck Failed(RegistrationCheck check, RegistrationVerdict verdict,
                         std::string message) {
  check.failure = verdict;
  check.message = std::move(message);
  return check;
}

RegistrationCheck Refused(RegistrationCheck check, Refusal refusal) {
  // Copied before the refusal is moved into failure, since the move may empty its string.
  check.message = refusal.message;
  check.failure = std::move(refusal);
  return check;
}

// Sentences a and b give "a; b"; an empty list gives an empty string, on which CheckRegistration
// leaves out the colon.
std::string Joined(const std::vector<std::string>& sentences) {
  std::string joined;
  for (const std::string& sentence : sentences) joined += (joined.empty() ? "" : "; ") + sentence;
  return joined;
}

}  // namespace

std::variant<PublicKey, std::string> BuiltInRegistrationKey() {
  if (RegistrationPublicKey.empty()) {
    return std::string("no public key is built in (REGISTRATION_PUBLIC_KEY is empty)");
  }
  std::string error;
  if (std::optional<PublicKey> key = ReadPublicKeyText(RegistrationPublicKey, error)) return *key;
  return "the built-in public key (REGISTRATION_PUBLIC_KEY) cannot be used: " + error;
}

RegistrationCheck CheckRegistration(std::string_view registration, std::string_view name,
                                    const PublicKey& key, MachineIdSources& sources,
                                    std::uint16_t today) {
  RegistrationCheck check;
  RegistrationReading reading = ReadRegistrationText(registration);
  if (!reading.code) return Failed(check, RegistrationVerdict::kMalformed, reading.error);
  check.code = std::move(reading.code);
  const RegistrationCode& code = *check.code;

  std::variant<std::string, Refusal> checkedName = CheckName(name);
  if (Refusal* refusal = std::get_if<Refusal>(&checkedName)) {
    return Refused(std::move(check), std::move(*refusal));
  }
  const std::string& nameBytes = std::get<std::string>(checkedName);
  // The signature covers the name: without the name it was issued for it
  // cannot verify, so a name typed differently is told apart first.
  if (NameHash(nameBytes) != code.content.nameHash) {
    return Failed(std::move(check), RegistrationVerdict::kOtherName,
                  "the registration code was issued for another name (or the name is typed "
                  "differently)");
  }
  if (!VerifySignature(key, SignedMessage(code.content, nameBytes), code.signature)) {
    return Failed(std::move(check), RegistrationVerdict::kForged,
                  "the registration code's signature does not verify: it was signed with "
                  "another key, or a part of it was changed");
  }

  // The choice takes the code's own secondary value, not a setting of the caller's.
  std::variant<std::string, Refusal> here = ChooseIdentifier(sources, code.content.secondary);
  if (Refusal* refusal = std::get_if<Refusal>(&here)) {
    return Refused(std::move(check), std::move(*refusal));
  }
  const std::string& identifier = std::get<std::string>(here);
  if (identifier != code.content.identifier) {
    check.changes = CompareIdentifiers(code.content.identifier, identifier);
    // Joined into a local first, because check is moved away in the same call that builds the
    // message.
    const std::string changes = Joined(check.changes);
    return Failed(std::move(check), RegistrationVerdict::kOtherMachine,
                  "the registration code was issued for another machine" +
                      (changes.empty() ? std::string() : ": " + changes));
  }
  // The last day still counts: with expiresDay 20000, today 20000 passes and 20001 fails. A code
  // without expiresDay does not expire.
  if (code.content.expiresDay && today > *code.content.expiresDay) {
    return Failed(std::move(check), RegistrationVerdict::kExpired,
                  "the registration code expired: it was valid through " +
                      DayText(*code.content.expiresDay) + " (UTC)");
  }
  // Failure and message are still empty here, which marks a fit, and code is filled.
  return check;
}

}  // namespace mc
