// The QR pictures' Windows part: the PNG through the Windows Imaging
// Component, into a stream in memory.
#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

#include "app/cli/qr_picture_files.h"
#include "win32/com_ptr.h"

namespace mc {

// Encodes the grey pixels as a PNG into a memory stream, then copies the stream's bytes into
// `png`. The calls form one chain of conditions in the order the component needs: encoder before
// frame, size and format before pixels, the frame's Commit before the encoder's. The first failure
// skips the rest and picks the message, and `png` is assigned only when all the steps have
// succeeded.
std::string EncodeGreyPng(int side, const std::vector<std::uint8_t>& pixels, std::string& png) {
  // The interfaces, declared after it, are released before the apartment ends.
  const ComApartment apartment;
  std::string error;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> memory;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  // SetPixelFormat writes back the format the encoder will use, so it is compared after the call:
  // under another format the pixel bytes would be misread.
  WICPixelFormatGUID format = GUID_WICPixelFormat8bppGray;
  STATSTG written{};
  // Belongs to the stream, which is created with TRUE and frees it on its last release; it is not
  // freed here.
  HGLOBAL bytes = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory))) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &memory))) {
    error = "the Windows Imaging Component could not start";
  } else if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
             FAILED(encoder->Initialize(memory.get(), WICBitmapEncoderNoCache)) ||
             FAILED(encoder->CreateNewFrame(&frame, nullptr)) ||
             FAILED(frame->Initialize(nullptr)) ||
             FAILED(frame->SetSize(static_cast<UINT>(side), static_cast<UINT>(side))) ||
             FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat8bppGray ||
             FAILED(frame->WritePixels(static_cast<UINT>(side), static_cast<UINT>(side),
                                       static_cast<UINT>(pixels.size()),
                                       const_cast<BYTE*>(pixels.data()))) ||
             FAILED(frame->Commit()) || FAILED(encoder->Commit()) ||
             FAILED(memory->Stat(&written, STATFLAG_NONAME)) ||
             FAILED(GetHGlobalFromStream(memory.get(), &bytes))) {
    error = "the PNG could not be made";
  } else if (const void* start = GlobalLock(bytes); start == nullptr) {
    error = "the PNG could not be read back from memory";
  } else {
    // The length comes from Stat because the memory block may be larger than what was written to
    // the stream.
    png.assign(static_cast<const char*>(start),
               static_cast<std::size_t>(written.cbSize.QuadPart));
    GlobalUnlock(bytes);
  }
  return error;
}

}  // namespace mc
