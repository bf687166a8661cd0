// The device seam on Linux: "\\.\PhysicalDriveN" is the Nth counted disk
// (physical_disks.h), and the two requests are answered as Windows'
// drivers would answer them, from the kernel's world-readable copies where
// it keeps them and from the device node where it does not:
//
//   disk       SMART identify (serial, model)       unit serial page
//   ATA        sysfs vpd_pg89, else HDIO_GET_IDENTITY  sysfs vpd_pg80, else SG_IO INQUIRY
//   SCSI       refused                               sysfs vpd_pg80, else SG_IO INQUIRY
//   NVMe       controller serial and model from sysfs, refused
//              laid out as identify data
//   virtio     refused                               sysfs serial as the page
//   other      refused                               refused
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "machineid/linux/physical_disks.h"
#include "machineid/platform.h"
#include "machineid/linux/raw_disk.h"
#include "machineid/linux/sysfs.h"

namespace mc {

class LinuxDeviceSeam final : public DeviceSeam {
 public:
  LinuxDeviceSeam(linux_fs::Roots roots, std::optional<std::string> rootDevice,
                  RawDiskAccess& raw);

  // The access and share flags have no meaning here: nothing is written.
  Handle Open(std::string_view path, std::uint32_t desiredAccess,
              std::uint32_t shareMode) override;
  bool IoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize,
                 void* out, std::uint32_t outSize, std::uint32_t& bytesReturned) override;
  void Close(Handle device) override;
  DeviceFailure LastFailure() const override { return failure_; }
  std::string LastFailureDetail() const override { return detail_; }

  // The answers themselves, for a disk: 512 identify bytes, or the page
  // with its 4-byte head; nullopt after recording why not.
  std::optional<std::vector<std::uint8_t>> IdentifyData(const PhysicalDisk& disk);
  std::optional<std::vector<std::uint8_t>> UnitSerialPage(const PhysicalDisk& disk);

 private:
  bool Fail(DeviceFailure failure, std::string detail);
  bool FailFromErrno(int error, const std::string& node, const char* request);
  bool AnswerSmart(const PhysicalDisk& disk, const void* in, std::uint32_t inSize, void* out,
                   std::uint32_t outSize, std::uint32_t& bytesReturned);
  bool AnswerScsi(const PhysicalDisk& disk, const void* in, std::uint32_t inSize, void* out,
                  std::uint32_t outSize, std::uint32_t& bytesReturned);

  linux_fs::Roots roots_;
  std::optional<std::string> rootDevice_;
  RawDiskAccess& raw_;
  std::map<Handle, PhysicalDisk> open_;
  Handle next_ = 1;
  DeviceFailure failure_ = DeviceFailure::kNone;
  std::string detail_;
};

// HDIO_GET_IDENTITY's answer is the identify data with the serial,
// firmware and model words rewritten as text in reading order; this swaps
// them back into the drive's own order, in 512 bytes.
void AtaOrderFromKernelIdentity(std::vector<std::uint8_t>& identify);

// Identify data carrying `serial` and `model` in the ATA text layout (two
// characters a word, the first in the high byte, space-padded).
std::vector<std::uint8_t> IdentifyDataFromTexts(const std::string& serial,
                                                const std::string& model);

}  // namespace mc
