// Pictures through the Windows Imaging Component (windowscodecs.dll, on
// every Windows from 7 on), decoded to grey from the file's bytes in
// memory (picture_codes.cpp reads them and has zbar look).
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "issuer/grey_picture.h"
#include "issuer/picture_codes.h"
#include "issuer/picture_header.h"
#include "win32/com_ptr.h"

namespace mc {

namespace {

// The containers read: only these three, whatever other codecs the system
// has installed.
struct PictureFormat {
  PictureKind kind;
  const char* name;
  const GUID* container;
};
constexpr PictureFormat kPictureFormats[] = {
    {PictureKind::kPng, "PNG", &GUID_ContainerFormatPng},
    {PictureKind::kJpeg, "JPEG", &GUID_ContainerFormatJpeg},
    {PictureKind::kBmp, "BMP", &GUID_ContainerFormatBmp},
};

const PictureFormat* FormatOf(const std::vector<unsigned char>& bytes) {
  const PictureKind kind = KindOfPicture(bytes);
  for (const PictureFormat& format : kPictureFormats) {
    if (format.kind == kind) return &format;
  }
  return nullptr;
}

// The colour rows converted at once: a few MiB beside the grey picture.
constexpr UINT kConversionBandBytes = UINT{8} << 20;

std::string Hresult(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// One row of premultiplied blue, green, red and alpha as grey on white:
// transparent parts as a viewer shows them, as on Linux.
void RowToGrey(const BYTE* bgra, unsigned width, unsigned char* grey) {
  for (unsigned x = 0; x < width; ++x, bgra += 4) {
    const unsigned white = 255u - bgra[3];  // what shows through
    const unsigned blue = bgra[0] + white, green = bgra[1] + white, red = bgra[2] + white;
    grey[x] = static_cast<unsigned char>((299 * red + 587 * green + 114 * blue + 500) / 1000);
  }
}

bool Decode(const std::vector<unsigned char>& bytes, const PictureFormat& format,
            GreyPicture& picture, std::string& error) {
  const std::string unreadable = std::string("not a readable ") + format.name + " picture";
  ComApartment apartment;
  if (!apartment.usable()) {
    error = "the Windows Imaging Component could not start (COM)";
    return false;
  }
  // The factory of Windows 7's component: the later one's class is missing
  // there.
  ComPtr<IWICImagingFactory> factory;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&factory));
  if (FAILED(result)) {
    error = "the Windows Imaging Component could not start (" + Hresult(result) + ")";
    return false;
  }
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(result = factory->CreateStream(&stream)) ||
      FAILED(result = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                                   static_cast<DWORD>(bytes.size()))) ||
      FAILED(result = factory->CreateDecoder(*format.container, nullptr, &decoder)) ||
      FAILED(result = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)) ||
      FAILED(result = decoder->GetFrame(0, &frame))) {
    error = unreadable + " (" + Hresult(result) + ")";
    return false;
  }
  UINT width = 0, height = 0;
  if (FAILED(result = frame->GetSize(&width, &height))) {
    error = unreadable + " (" + Hresult(result) + ")";
    return false;
  }
  error = SizeRefusal(width, height);
  if (!error.empty()) return false;
  // Premultiplied colour with alpha, whatever the file holds (grey,
  // palette, CMYK), a band of rows at a time, so that no colour copy of the
  // whole picture is made beside the grey one, and few calls are made.
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(result = factory->CreateFormatConverter(&converter)) ||
      FAILED(result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                            WICBitmapDitherTypeNone, nullptr, 0.0,
                                            WICBitmapPaletteTypeCustom))) {
    error = unreadable + ": its pixels cannot be made grey (" + Hresult(result) + ")";
    return false;
  }
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<std::size_t>(std::uint64_t{width} * height), 0);
  const UINT stride = width * 4;
  const UINT bandRows = std::max<UINT>(1, kConversionBandBytes / stride);
  std::vector<BYTE> band(std::size_t{stride} * std::min(bandRows, height));
  for (UINT top = 0; top < height; top += bandRows) {
    const UINT rows = std::min(bandRows, height - top);
    const WICRect area = {0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(rows)};
    result = converter->CopyPixels(&area, stride, stride * rows, band.data());
    if (FAILED(result)) {
      error = unreadable + " (cut short or damaged: " + Hresult(result) + ")";
      picture.pixels = {};
      return false;
    }
    for (UINT row = 0; row < rows; ++row) {
      RowToGrey(band.data() + std::size_t{row} * stride, width,
                picture.pixels.data() + (std::size_t{top} + row) * width);
    }
  }
  return true;
}

}  // namespace

std::FILE* OpenPictureFile(const std::filesystem::path& path) {
  return _wfopen(path.c_str(), L"rb");
}

std::FILE* PictureInput() {
  _setmode(_fileno(stdin), _O_BINARY);
  return stdin;
}

// The limits, applied to what the header declares: the component decodes
// the whole picture as soon as it is handed it.
std::string DeclaredRefusal(const std::vector<unsigned char>& bytes, const PictureFormat& format) {
  DeclaredPicture declared;
  if (!ReadDeclaredPicture(bytes, declared)) return {};  // the component says what is wrong
  std::string refusal = SizeRefusal(declared.width, declared.height);
  if (refusal.empty() && DecodedFrameBytes(declared) > kMaxDecodedFrameBytes) {
    refusal = std::string("the ") + format.name + " picture decodes to " +
              Mebibytes(DecodedFrameBytes(declared)) + " (" +
              std::to_string(declared.bitsPerPixel) + " bits a pixel), more than the " +
              Mebibytes(kMaxDecodedFrameBytes) + " this decoder allows";
  }
  if (refusal.empty() && format.kind == PictureKind::kJpeg) {
    refusal = JpegRefusal(bytes);
  }
  return refusal;
}

bool DecodeGreyPicture(const std::vector<unsigned char>& bytes, GreyPicture& picture,
                       std::string& error) {
  const PictureFormat* format = FormatOf(bytes);
  if (format == nullptr) {
    error = "neither a PNG, a JPEG nor a BMP picture";
    return false;
  }
  error = DeclaredRefusal(bytes, *format);
  if (!error.empty()) return false;
  return Decode(bytes, *format, picture, error);
}

bool CanReadPictures() { return true; }

}  // namespace mc
