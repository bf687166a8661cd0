// The network component on any interface list and any UUIDs: the list
// buffer holds any bytes with any count returned (more than the buffer
// too), and the RPC runtime answers any status and any 16 bytes.
//  - the interfaces read are those whole entries that fit in the buffer,
//    their addresses round-tripping through the dotted text;
//  - the node is empty, or the six bytes that both UUIDs of its query
//    carried when both succeeded, in upper-case hex.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "machineid/CnIP.h"
#include "machineid/interface_info.h"
#include "tests/support/fake_platform.h"

namespace {

class AnyUuids final : public mc::UuidSeam {
 public:
  explicit AnyUuids(FuzzedDataProvider& input) : input_(input) {}
  std::int32_t Generate(mc::ModuleSeam::EntryPoint, Uuid& uuid) override {
    const auto bytes = input_.ConsumeBytes<std::uint8_t>(uuid.size());
    uuid.fill(0);
    if (!bytes.empty()) std::memcpy(uuid.data(), bytes.data(), bytes.size());
    std::int32_t status;
    switch (input_.ConsumeIntegralInRange(0, 3)) {
      case 0: status = mc::kRpcSOk; break;
      case 1: status = mc::kRpcSUuidLocalOnly; break;
      case 2: status = mc::kRpcSCallFailed; break;
      default: status = input_.ConsumeIntegral<std::int32_t>(); break;
    }
    answers_.push_back({status, {uuid.begin() + 10, uuid.end()}});
    return status;
  }

  struct Answer {
    std::int32_t status;
    std::vector<std::uint8_t> node;  // bytes 10 to 15
  };
  const std::vector<Answer>& answers() const { return answers_; }

 private:
  FuzzedDataProvider& input_;
  std::vector<Answer> answers_;
};

class AnySockets final : public mc::SocketSeam {
 public:
  explicit AnySockets(FuzzedDataProvider& input) : input_(input) {}
  void Startup(std::uint16_t) override {}
  Socket Open() override { return input_.ConsumeBool() ? 7 : kInvalidSocket; }
  bool GetInterfaceList(mc::ModuleSeam::EntryPoint, Socket, void* buffer, std::uint32_t size,
                        std::uint32_t& returned) override {
    const auto bytes =
        input_.ConsumeBytes<std::uint8_t>(input_.ConsumeIntegralInRange<std::size_t>(0, size));
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    bufferSize = size;
    returned = input_.ConsumeBool() ? static_cast<std::uint32_t>(bytes.size())
                                    : input_.ConsumeIntegral<std::uint32_t>();
    return input_.ConsumeBool();
  }
  void Close(Socket) override {}
  void Cleanup() override {}
  std::string HostName() override { return "FUZZHOST"; }

  std::uint32_t bufferSize = 0;

 private:
  FuzzedDataProvider& input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  mc::test_support::FakeModules modules;
  AnyUuids uuids(input);
  AnySockets sockets(input);
  const mc::CnIpUnit unit(modules);
  const mc::TCnIp ip(nullptr, {modules, uuids, sockets, unit, mc::kPlatformWin32NT});

  FUZZ_CHECK(ip.IPGroups().size() * mc::kInterfaceInfoSize <= sockets.bufferSize);
  unsigned octets[4];
  char rest;
  FUZZ_CHECK(std::sscanf(ip.IPAddress().c_str(), "%u.%u.%u.%u%c", &octets[0], &octets[1],
                         &octets[2], &octets[3], &rest) == 4);

  // Each asks the runtime afresh: the node comes from the two UUIDs of
  // that one call, both generated without error.
  for (const char* separator : {"", "-"}) {
    const std::size_t before = uuids.answers().size();
    const std::string node = *separator ? ip.MacAddress() : ip.Mac_Address();
    if (node.empty()) continue;
    const auto& answers = uuids.answers();
    FUZZ_CHECK(answers.size() == before + 2);
    const AnyUuids::Answer& first = answers[before];
    const AnyUuids::Answer& second = answers[before + 1];
    FUZZ_CHECK(first.status == mc::kRpcSOk && second.status == mc::kRpcSOk);
    FUZZ_CHECK(first.node == second.node);
    std::string expected;
    for (const std::uint8_t byte : first.node) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", byte);
      if (!expected.empty()) expected += separator;
      expected += hex;
    }
    FUZZ_CHECK(node == expected);
  }
  return 0;
}
