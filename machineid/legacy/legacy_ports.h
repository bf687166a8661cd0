// I/O ports of the first ATA channel, for the drive query of the 9x family,
// which reads the identify data from the controller itself.
#pragma once

#include <cstdint>

namespace mc {

class PortSeam {
 public:
  virtual ~PortSeam() = default;
  virtual std::uint8_t In8(std::uint16_t port) = 0;
  virtual std::uint16_t In16(std::uint16_t port) = 0;
  virtual void Out8(std::uint16_t port, std::uint8_t value) = 0;
};

// Where no program may touch the ports (every system this program runs on
// but the 9x family): the bus floats, and reads give all ones.
class FloatingBusPorts final : public PortSeam {
 public:
  std::uint8_t In8(std::uint16_t) override { return 0xFF; }
  std::uint16_t In16(std::uint16_t) override { return 0xFFFF; }
  void Out8(std::uint16_t, std::uint8_t) override {}
};

}  // namespace mc
