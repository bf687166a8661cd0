// The QR code encoder (ISO/IEC 18004), the one header the rest of the
// program includes: TQRCodeGenerator and GenerateModules, a text in and a
// grid of modules out. The encoder's own classes have their headers
// beside this one, for the encoder and its tests.
#pragma once

#include "qrcode/generator.h"
