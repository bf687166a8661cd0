// The QR pictures' Windows part: the PNG through the Windows Imaging Component,
// the rename into place.
#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

#include "app/cli/qr_pictures.h"
#include "win32/wide_text.h"

namespace mc {

namespace {

// Releases a COM interface when it goes out of scope.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T** operator&() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

}  // namespace

std::string WriteGreyPng(const std::string& path, int side, const std::vector<std::uint8_t>& pixels) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::string error;
  {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat8bppGray;
    const std::wstring file = Wide(path);
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE))) {
      error = "could not be opened for writing";
    } else if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
               FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
               FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
               FAILED(frame->SetSize(static_cast<UINT>(side), static_cast<UINT>(side))) ||
               FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat8bppGray ||
               FAILED(frame->WritePixels(static_cast<UINT>(side), static_cast<UINT>(side),
                                         static_cast<UINT>(pixels.size()),
                                         const_cast<BYTE*>(pixels.data()))) ||
               FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
      error = "the PNG could not be written";
    }
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return error;
}

std::string MoveIntoPlace(const std::string& written, const std::string& path) {
  if (MoveFileExW(Wide(written).c_str(), Wide(path).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return path + ": could not be replaced";
}

}  // namespace mc
