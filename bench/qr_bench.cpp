// Our QR code generator against libqrencode, from text to finished module
// grid at level L with the mask chosen automatically, for four texts. After
// the runs it prints ours / libqrencode for each text.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdio>
#include <map>
#include <string>

#include "qrcode/QRCodeGenerator.h"

namespace {

struct Case {
  const char* name;
  std::string text;
  QRencodeMode mode;
  double goal;  // the most ours / libqrencode may be
};

// Appends whole copies of the unit until the text is long enough, then cuts the excess: 32 digits
// for a length of 7089 make 222 copies, 7104 characters, cut by 15. The unit must not be empty, or
// the loop would not end.
std::string Repeat(const std::string& unit, std::size_t length) {
  std::string text;
  while (text.size() < length) text += unit;
  text.resize(length);
  return text;
}

// The three long texts are exactly as long as the largest symbol, version 40 at level L, can hold
// in their mode; one character more would not fit.
const Case kCases[] = {
    {"machine_code_44", "C4e6RBdOotDD6tp2z+twEQWZmgPC4e6RBdOotDD6tp2z", QR_MODE_8, 0.2},  // 3-L
    {"bytes_2953", Repeat("The quick brown fox jumps over the lazy dog. ", 2953), QR_MODE_8, 0.1},
    {"digits_7089", Repeat("31415926535897932384626433832795", 7089), QR_MODE_NUM, 0.1},
    {"alphanumeric_4296", Repeat("HELLO WORLD 0123456789 $%*+-./:", 4296), QR_MODE_AN, 0.1},
};

void Ours(benchmark::State& state, const Case& c) {
  // Widens char by char, which is right for ASCII texts such as these, and does so before the loop
  // so that it is not timed.
  const std::u16string text(c.text.begin(), c.text.end());
  for (auto _ : state) {
    qr::T2DBooleanArray modules = qr::GenerateModules(text, qr::qteAuto);
    benchmark::DoNotOptimize(modules);
    if (modules.empty()) state.SkipWithError("no symbol");
  }
}

void Libqrencode(benchmark::State& state, const Case& c) {
  for (auto _ : state) {
    // Version 0 lets the library pick the smallest version that fits.
    QRinput* input = QRinput_new2(0, QR_ECLEVEL_L);
    QRinput_append(input, c.mode, static_cast<int>(c.text.size()),
                   reinterpret_cast<const unsigned char*>(c.text.data()));
    QRcode* code = QRcode_encodeInput(input);
    benchmark::DoNotOptimize(code);
    if (code == nullptr) state.SkipWithError("no symbol");
    QRcode_free(code);
    QRinput_free(input);
  }
}

// Keeps each run's time per iteration by name, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // A single run's time, or the median where runs are repeated.
    for (const Run& run : runs) {
      // Repetitions share one run name, so the first one's time is kept until the median
      // overwrites it.
      if (run.run_type == Run::RT_Iteration && times_.count(run.run_name.str()) == 0) {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
  }
  void PrintRatios() const {
    std::printf("\nours / libqrencode\n");
    for (const Case& c : kCases) {
      // These names must match those registered in main; a pair that a filter left incomplete gets
      // no ratio.
      const auto ours = times_.find(std::string("ours/") + c.name);
      const auto theirs = times_.find(std::string("libqrencode/") + c.name);
      if (ours == times_.end() || theirs == times_.end()) continue;
      // Both times are in microseconds, so the unit cancels: 6 against 50 gives 0.12, which misses
      // a goal of 0.1.
      const double ratio = ours->second / theirs->second;
      std::printf("  %-20s %6.2f  (goal %.2f or less%s)\n", c.name, ratio, c.goal,
                  ratio <= c.goal ? "" : ", missed");
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("ours/") + c.name).c_str(), Ours, c)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("libqrencode/") + c.name).c_str(), Libqrencode, c)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The times exist only after the runs. A missed goal is only printed; the exit code stays 0.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
