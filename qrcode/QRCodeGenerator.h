// The QR code encoder (ISO/IEC 18004), the one header the rest of the
// program includes.
#pragma once

#include "qrcode/bit_array.h"
#include "qrcode/byte_matrix.h"
#include "qrcode/encoder.h"
#include "qrcode/galois_field.h"
#include "qrcode/matrix_util.h"
#include "qrcode/reed_solomon.h"
#include "qrcode/versions.h"
#include "qrcode/generator.h"
