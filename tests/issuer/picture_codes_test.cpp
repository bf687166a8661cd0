// The picture reader where the hostile cases of machinecode-decode do not
// reach: "-" for standard input, slow and non-blocking, and the forms of
// CMYK JPEG that libjpeg writes and ImageMagick does not (without Adobe's
// segment, YCCK).
#include "issuer/picture_codes.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "qrcode/QRCodeGenerator.h"

namespace mc {
namespace {

constexpr int kPixelsPerModule = 4;
constexpr const char* kCode = "URWoA3hfgHdfxxVWKl8z9EOOnWoQYmX1I2L";
constexpr const char* kOtherCode = "URWoA3hfgHdfxxVWKl8z9EeLCLvGjiZZiHj4WA";

// How dark each pixel is, 0 to 255: `dark` beside `light` on a dark ground,
// the second drawn light on dark. zbar reads dark modules, so only `dark`
// reads back from a picture whose tones come out the right way round.
struct Darkness {
  int width = 0, height = 0;
  std::vector<unsigned char> ink;
};

Darkness SymbolBesideItsNegative(const std::string& dark, const std::string& light) {
  qr::TQRCodeGenerator first, second;
  first.SetText(std::u16string(dark.begin(), dark.end()));
  second.SetText(std::u16string(light.begin(), light.end()));
  const int side = first.ColumnCount() * kPixelsPerModule;
  const int otherSide = second.ColumnCount() * kPixelsPerModule;
  Darkness picture{side + otherSide, std::max(side, otherSide), {}};
  picture.ink.assign(static_cast<std::size_t>(picture.width) * picture.height, 255);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      unsigned char& ink = picture.ink[static_cast<std::size_t>(y) * picture.width + x];
      if (x < side && y < side) {
        ink = first.IsDark(y / kPixelsPerModule, x / kPixelsPerModule) ? 255 : 0;
      } else if (x >= side && y < otherSide) {
        ink = second.IsDark(y / kPixelsPerModule, (x - side) / kPixelsPerModule) ? 0 : 255;
      }
    }
  }
  return picture;
}

std::string TemporaryPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("picture_codes_test-" + std::to_string(getpid()) + "-" + name))
      .string();
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> GreyPng(const Darkness& picture) {
  std::vector<unsigned char> grey(picture.ink.size());
  for (std::size_t i = 0; i < grey.size(); ++i)
    grey[i] = static_cast<unsigned char>(255 - picture.ink[i]);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr));
  std::vector<unsigned char> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, grey.data(), 0, nullptr));
  bytes.resize(size);
  return bytes;
}

// The four inks of a pixel of darkness `ink`: black ink alone, or the
// three colours without black.
enum class Ink { kBlack, kThreeColours };

struct CmykForm {
  const char* name;
  J_COLOR_SPACE stored;  // JCS_CMYK or JCS_YCCK
  bool adobeSegment;     // the Adobe segment, which marks inverted samples
  Ink ink;
};

constexpr CmykForm kCmykForms[] = {
    {"AdobesInvertedCmyk", JCS_CMYK, true, Ink::kBlack},
    {"AdobesInvertedCmykOfThreeColours", JCS_CMYK, true, Ink::kThreeColours},
    {"PlainCmykWithoutAdobesSegment", JCS_CMYK, false, Ink::kBlack},
    {"PlainCmykOfThreeColours", JCS_CMYK, false, Ink::kThreeColours},
    {"Ycck", JCS_YCCK, true, Ink::kBlack},
};

std::vector<unsigned char> CmykJpeg(const Darkness& picture, const CmykForm& form) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_set_colorspace(&info, form.stored);
  info.write_Adobe_marker = form.adobeSegment ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(picture.width) * 4);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char ink = picture.ink[std::size_t{info.next_scanline} * picture.width + x];
      for (int i = 0; i < 4; ++i) {
        const bool inked = form.ink == Ink::kBlack ? i == 3 : i < 3;
        const unsigned char amount = inked ? ink : 0;
        row[static_cast<std::size_t>(x) * 4 + i] =
            form.adobeSegment ? static_cast<unsigned char>(255 - amount) : amount;
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

void PrintTo(const CmykForm& form, std::ostream* out) { *out << form.name; }

class CmykJpegs : public ::testing::TestWithParam<CmykForm> {};

TEST_P(CmykJpegs, AreReadTheRightWayRound) {
  const std::string path = TemporaryPath(std::string(GetParam().name) + ".jpg");
  WriteFile(path, CmykJpeg(SymbolBesideItsNegative(kCode, kOtherCode), GetParam()));
  const PictureCodes codes = ReadPictureCodes(path);
  std::filesystem::remove(path);
  EXPECT_EQ(codes.error, "");
  EXPECT_EQ(codes.texts, std::vector<std::string>{kCode});
}

INSTANTIATE_TEST_SUITE_P(EveryForm, CmykJpegs, ::testing::ValuesIn(kCmykForms),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard input as a pipe whose writer sends the picture in pieces, with
// pauses; non-blocking, its reads fail with EAGAIN between the pieces.
struct InputForm {
  const char* name;
  bool nonBlocking;
};

constexpr InputForm kInputForms[] = {{"Blocking", false}, {"NonBlocking", true}};

void PrintTo(const InputForm& form, std::ostream* out) { *out << form.name; }

class StandardInput : public ::testing::TestWithParam<InputForm> {};

TEST_P(StandardInput, IsReadWholeFromAPipeThatTrickles) {
#if defined(MACHINECODE_TESTS_UNDER_QEMU_USER)
  GTEST_SKIP() << "qemu's user-mode emulator hangs in a guest's fork";
#endif
  const std::vector<unsigned char> picture = GreyPng(SymbolBesideItsNegative(kCode, kOtherCode));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  if (GetParam().nonBlocking) {
    ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  }
  const int saved = dup(0);
  ASSERT_EQ(dup2(ends[0], 0), 0);
  close(ends[0]);
  // The writer is a process of its own, as a pipe's writer is (and the
  // emulator that runs the arm64 tests here starts no threads).
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    for (std::size_t at = 0; at < picture.size(); at += 100) {
      const std::size_t piece = std::min<std::size_t>(100, picture.size() - at);
      if (write(ends[1], picture.data() + at, piece) != static_cast<ssize_t>(piece)) _exit(1);
      usleep(2000);
    }
    _exit(0);
  }
  close(ends[1]);
  const PictureCodes codes = ReadPictureCodes("-");
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
  dup2(saved, 0);
  close(saved);
  std::clearerr(stdin);
  EXPECT_EQ(codes.error, "");
  EXPECT_EQ(codes.texts, std::vector<std::string>{kCode});
}

INSTANTIATE_TEST_SUITE_P(EveryForm, StandardInput, ::testing::ValuesIn(kInputForms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mc
