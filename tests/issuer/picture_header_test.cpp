// What a picture's header declares, read without a decoder, against what
// libjpeg and libpng say of the same files when they read them: the
// Windows decoder refuses pictures on these readings alone.
#include "issuer/picture_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "issuer/picture_codes.h"

namespace mc {
namespace {

struct JpegForm {
  const char* name;
  unsigned width, height;
  int components;  // 1 grey, 3 YCbCr
  int horizontal0, vertical0;  // the first component's sampling; the others 1 x 1
  enum Scans { kOneScan, kProgressive, kAComponentAScan } scans;
  unsigned restartInterval;  // in rows of blocks, 0 for none
};

constexpr JpegForm kJpegForms[] = {
    {"BaselineColour420", 97, 61, 3, 2, 2, JpegForm::kOneScan, 0},
    {"BaselineGreyWithRestarts", 120, 33, 1, 1, 1, JpegForm::kOneScan, 1},
    {"ProgressiveColour420", 131, 77, 3, 2, 2, JpegForm::kProgressive, 0},
    {"ProgressiveColour422WithRestarts", 64, 65, 3, 2, 1, JpegForm::kProgressive, 2},
    {"ProgressiveGrey", 1001, 3, 1, 1, 1, JpegForm::kProgressive, 0},
    {"ProgressiveColour411", 250, 90, 3, 4, 1, JpegForm::kProgressive, 0},
    {"AComponentAScan", 77, 131, 3, 2, 2, JpegForm::kAComponentAScan, 0},
};

// Noise, so that the coded data is full of 0xFF bytes that are no markers.
std::vector<unsigned char> NoisyJpeg(const JpegForm& form) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = form.width;
  info.image_height = form.height;
  info.input_components = form.components;
  info.in_color_space = form.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  info.comp_info[0].h_samp_factor = form.horizontal0;
  info.comp_info[0].v_samp_factor = form.vertical0;
  info.restart_in_rows = static_cast<int>(form.restartInterval);
  jpeg_scan_info perComponent[3];
  if (form.scans == JpegForm::kProgressive) jpeg_simple_progression(&info);
  if (form.scans == JpegForm::kAComponentAScan) {
    for (int i = 0; i < form.components; ++i) {
      perComponent[i] = {1, {i, 0, 0, 0}, 0, 63, 0, 0};
    }
    info.scan_info = perComponent;
    info.num_scans = form.components;
  }
  jpeg_start_compress(&info, TRUE);
  std::mt19937 noise(form.width * 7919u + form.height);
  std::vector<unsigned char> row(static_cast<std::size_t>(form.width) * form.components);
  while (info.next_scanline < info.image_height) {
    for (unsigned char& sample : row) sample = static_cast<unsigned char>(noise());
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// libjpeg's own reading: its scans, read to the end, and the coefficient
// blocks it keeps where the picture comes in several scans.
struct LibjpegReading {
  unsigned width = 0, height = 0;
  int components = 0, scans = 0;
  std::uint64_t wholePictureBytes = 0;
};

LibjpegReading ReadWithLibjpeg(const std::vector<unsigned char>& bytes) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  LibjpegReading reading{info.image_width, info.image_height, info.num_components};
  if (info.progressive_mode || info.comps_in_scan < info.num_components) {
    for (int i = 0; i < info.num_components; ++i) {
      const jpeg_component_info& component = info.comp_info[i];
      const auto roundUp = [](std::uint64_t value, std::uint64_t step) {
        return (value + step - 1) / step * step;
      };
      reading.wholePictureBytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                                   roundUp(component.height_in_blocks, component.v_samp_factor) *
                                   sizeof(JBLOCK);
    }
  }
  jpeg_read_coefficients(&info);  // the whole file, to its end
  reading.scans = info.input_scan_number;
  jpeg_destroy_decompress(&info);
  return reading;
}

void PrintTo(const JpegForm& form, std::ostream* out) { *out << form.name; }

class JpegHeaders : public ::testing::TestWithParam<JpegForm> {};

TEST_P(JpegHeaders, DeclareWhatLibjpegReads) {
  const std::vector<unsigned char> bytes = NoisyJpeg(GetParam());
  const LibjpegReading libjpeg = ReadWithLibjpeg(bytes);
  const JpegLayout layout = ReadJpegLayout(bytes);
  EXPECT_EQ(layout.scans, libjpeg.scans);
  EXPECT_EQ(layout.wholePictureBytes, libjpeg.wholePictureBytes);
  EXPECT_EQ(layout.wholePictureBytes > 0, GetParam().scans != JpegForm::kOneScan);
  DeclaredPicture declared;
  ASSERT_TRUE(ReadDeclaredPicture(bytes, declared));
  EXPECT_EQ(declared.width, libjpeg.width);
  EXPECT_EQ(declared.height, libjpeg.height);
  EXPECT_EQ(declared.bitsPerPixel, 8u * libjpeg.components);
  EXPECT_EQ(JpegRefusal(bytes), "");
}

INSTANTIATE_TEST_SUITE_P(EveryForm, JpegHeaders, ::testing::ValuesIn(kJpegForms),
                         [](const auto& info) { return std::string(info.param.name); });

// A scan more than a decoder reads, the file otherwise whole: counted to
// the limit through comments and stray bytes between the segments.
TEST(JpegHeaders, ScansAreCountedThroughCommentsAndStrayBytes) {
  std::vector<unsigned char> bytes = NoisyJpeg(kJpegForms[2]);
  const LibjpegReading libjpeg = ReadWithLibjpeg(bytes);
  ASSERT_GT(libjpeg.scans, 1);
  // The last scan repeated after a comment and a stray byte, up to one more
  // than the limit.
  std::size_t lastScan = bytes.size() - 2;
  while (!(bytes[lastScan] == 0xFF && bytes[lastScan + 1] == 0xDA)) --lastScan;
  const std::vector<unsigned char> scan(bytes.begin() + static_cast<std::ptrdiff_t>(lastScan),
                                        bytes.end() - 2);
  // A comment holding a 0xFF, and a stray byte after it.
  const std::vector<unsigned char> comment = {0xFF, 0xFE, 0x00, 0x05, 'F', 0xFF, 'F', 0x55};
  bytes.resize(bytes.size() - 2);
  for (int scans = libjpeg.scans; scans <= kMaxJpegScans; ++scans) {
    bytes.insert(bytes.end(), comment.begin(), comment.end());
    bytes.insert(bytes.end(), scan.begin(), scan.end());
  }
  bytes.push_back(0xFF);
  bytes.push_back(0xD9);
  EXPECT_EQ(ReadJpegLayout(bytes).scans, kMaxJpegScans + 1);
  EXPECT_EQ(JpegRefusal(bytes), "the JPEG picture comes in more than 100 scans, more than this "
                                "decoder reads");
}

struct PngForm {
  const char* name;
  png_uint_32 format;
  png_uint_32 colours;  // of a palette
  unsigned bitsPerPixel;
};

// libpng stores a palette of two colours in one bit a pixel.
constexpr PngForm kPngForms[] = {
    {"Grey", PNG_FORMAT_GRAY, 0, 8},
    {"Rgb", PNG_FORMAT_RGB, 0, 24},
    {"Rgba", PNG_FORMAT_RGBA, 0, 32},
    {"SixteenBitRgba", PNG_FORMAT_LINEAR_RGB_ALPHA, 0, 64},
    {"PaletteOfTwo", PNG_FORMAT_RGB_COLORMAP, 2, 1},
    {"PaletteOf200", PNG_FORMAT_RGB_COLORMAP, 200, 8},
};

TEST(PngHeaders, DeclareWhatLibpngWrote) {
  for (const PngForm& form : kPngForms) {
    SCOPED_TRACE(form.name);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 37;
    image.height = 5;
    image.format = form.format;
    image.colormap_entries = form.colours;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    std::vector<unsigned char> colourMap(PNG_IMAGE_COLORMAP_SIZE(image));
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0,
                                                colourMap.data()));
    std::vector<unsigned char> bytes(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0,
                                          colourMap.data()));
    DeclaredPicture declared;
    ASSERT_TRUE(ReadDeclaredPicture(bytes, declared));
    EXPECT_EQ(declared.width, 37u);
    EXPECT_EQ(declared.height, 5u);
    EXPECT_EQ(declared.bitsPerPixel, form.bitsPerPixel);
    EXPECT_EQ(DecodedFrameBytes(declared), (37u * form.bitsPerPixel + 7) / 8 * 5);
  }
}

// Headers that Windows' own tools write, byte by byte: the bitmap header
// of Windows (40 bytes, a negative height for rows top down) and OS/2's
// (12 bytes, 16-bit sizes); and headers cut short, which are left to the
// decoder to refuse.
TEST(BmpHeaders, DeclareTheirSizesAndBits) {
  const auto bmp = [](std::vector<unsigned char> header) {
    std::vector<unsigned char> bytes = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), header.begin(), header.end());
    return bytes;
  };
  DeclaredPicture declared;
  ASSERT_TRUE(ReadDeclaredPicture(
      bmp({40, 0, 0, 0, 0x10, 0x02, 0, 0, 0xF6, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0}), declared));
  EXPECT_EQ(declared.width, 528u);
  EXPECT_EQ(declared.height, 10u);
  EXPECT_EQ(declared.bitsPerPixel, 24u);
  ASSERT_TRUE(ReadDeclaredPicture(bmp({12, 0, 0, 0, 0x20, 0, 0x03, 0, 1, 0, 8, 0}), declared));
  EXPECT_EQ(declared.width, 32u);
  EXPECT_EQ(declared.height, 3u);
  EXPECT_EQ(declared.bitsPerPixel, 8u);
  EXPECT_FALSE(ReadDeclaredPicture(bmp({40, 0, 0, 0, 0x10, 0x02}), declared));
  EXPECT_FALSE(ReadDeclaredPicture({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}, declared));
  EXPECT_FALSE(ReadDeclaredPicture({0xFF, 0xD8, 0xFF, 0xD9}, declared));
}

}  // namespace
}  // namespace mc
