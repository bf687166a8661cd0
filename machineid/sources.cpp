/*
 * Builds the readings that sources give back and the texts that explain an empty or failed one. An
 * answer without a value keeps the failure at kNone, so SourceShortfall::Note passes over it; only
 * Unanswered carries a failure.
 */
#include "machineid/sources.h"

#include <utility>

namespace mc {

SourceReading Answered(std::string value, std::string whyEmpty) {
  if (!value.empty()) return {std::move(value), SourceFailure::kNone, "", ""};
  return {"", SourceFailure::kNone, "", std::move(whyEmpty)};
}

SourceReading Unanswered(SourceFailure failure, std::string detail, std::string whyEmpty) {
  return {"", failure, std::move(detail), std::move(whyEmpty)};
}

SourceReading Unanswered(SourceFailure failure, std::string detail) {
  // The text must be made before the detail is moved away below.
  std::string why = FailureText(failure, detail);
  return Unanswered(failure, std::move(detail), std::move(why));
}

std::string FailureText(SourceFailure failure, const std::string& detail) {
  const std::string suffix = detail.empty() ? "" : ": " + detail;
  switch (failure) {
    case SourceFailure::kNoDevice: return "no device" + suffix;
    case SourceFailure::kNoRights: return "no rights" + suffix;
    case SourceFailure::kRefused: return "request refused" + suffix;
    case SourceFailure::kOutOfReach: return "processor 0 is out of reach" + suffix;
    // With no failure there is nothing to put in front, so the detail is returned alone.
    case SourceFailure::kNone: break;
  }
  return detail;
}

DriveReading DriveTextsReading(const DriveIdentity& identity) {
  // Serial and model are judged separately, so one may be empty while the other has a value.
  return {Answered(identity.serial, "the identify data holds no serial number"),
          Answered(identity.model, "the identify data holds no model")};
}

// One request serves both texts, so both get the same failure and reason.
DriveReading DriveUnanswered(const SourceReading& why) { return {why, why}; }

std::string MachineOutOfSightText(const std::string& noDrive) {
  return "no physical drive 0 (" + (noDrive.empty() ? "no such drive" : noDrive) +
         ") and no network adapter backed by a device (the UUID generator gives no adapter's "
         "address)";
}

}  // namespace mc
