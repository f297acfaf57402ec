/*
 * Turns painted images into PNG or JPEG bytes in memory, adds an orientation tag to finished JPEG
 * bytes, and writes byte buffers to disk. Both encoders take the same path: reject an empty image,
 * repack the pixels as three bytes each, then let stb_image_write pass its output to a callback
 * that appends to a vector. Bad arguments and encoder errors leave through Fail, each with its own
 * kind.
 */
#include "tests/support/Archivo.h"

#include <stb_image_write.h>

#include <fstream>

#include "omr/json/Failure.h"

namespace omr::pintor {

namespace {

// Output callback for stb_image_write. The encoder may deliver a file in several pieces, so each
// is appended to the vector whose address came in as ctx.
void Anotar(void* ctx, void* datos, int n) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  const auto* p = static_cast<const uint8_t*>(datos);
  if (n > 0) v->insert(v->end(), p, p + n);
}

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x123456 becomes the bytes 12
// 34 56; the top byte is dropped.
std::vector<uint8_t> Rgb(const Imagen& img) {
  std::vector<uint8_t> rgb(static_cast<size_t>(img.W()) * img.H() * 3);
  const int32_t* px = img.Pixeles();
  for (size_t i = 0, n = static_cast<size_t>(img.W()) * img.H(); i < n; ++i) {
    rgb[i * 3] = static_cast<uint8_t>(px[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(px[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(px[i]);
  }
  return rgb;
}

void Validar(const Imagen& img) {
  if (img.W() <= 0 || img.H() <= 0) Fail(FailureKind::Argument, "Cannot encode an empty image.");
}

}  // namespace

std::vector<uint8_t> Png(const Imagen& img) {
  Validar(img);
  const auto rgb = Rgb(img);
  std::vector<uint8_t> out;
  if (!stbi_write_png_to_func(Anotar, &out, img.W(), img.H(), 3, rgb.data(), img.W() * 3))
    Fail(FailureKind::InvalidOperation, "The PNG encoder failed.");
  return out;
}

std::vector<uint8_t> Jpg(const Imagen& img, int32_t calidad) {
  Validar(img);
  const auto rgb = Rgb(img);
  std::vector<uint8_t> out;
  if (!stbi_write_jpg_to_func(Anotar, &out, img.W(), img.H(), 3, rgb.data(), calidad))
    Fail(FailureKind::InvalidOperation, "The JPEG encoder failed.");
  return out;
}

std::vector<uint8_t> ConOrientacionExif(std::span<const uint8_t> jpg, int32_t orientacion) {
  if (jpg.size() < 4 || jpg[0] != 0xFF || jpg[1] != 0xD8) Fail(FailureKind::Argument, "Not a JPEG.");
  // The TIFF header below says big-endian, so the high byte goes first: 6 is stored as 0, 6.
  const uint8_t o1 = static_cast<uint8_t>(orientacion >> 8), o0 = static_cast<uint8_t>(orientacion);
  const uint8_t app1[] = {
      0xFF, 0xE1, 0, 34,                          // APP1, length 34
      'E', 'x', 'i', 'f', 0, 0,                   // Exif header
      'M', 'M', 0, 42, 0, 0, 0, 8,                // TIFF header, IFD0 at 8
      0, 1,                                       // one entry
      0x01, 0x12, 0, 3, 0, 0, 0, 1, o1, o0, 0, 0, // orientation, SHORT, count 1
      0, 0, 0, 0,                                 // no next IFD
  };
  // The segment length counts its own two bytes but not the two marker bytes, hence 34 + 2.
  static_assert(sizeof(app1) == 34 + 2);
  std::vector<uint8_t> out;
  out.reserve(jpg.size() + sizeof(app1));
  out.push_back(jpg[0]);
  out.push_back(jpg[1]);
  for (uint8_t b : app1) out.push_back(b);
  for (size_t i = 2; i < jpg.size(); ++i) out.push_back(jpg[i]);
  return out;
}

int32_t ExifQueDeshace(int32_t giro) {
  // The remainder of a negative number is negative in C++, so a full turn is added first: -90
  // becomes 270 and gives 8.
  switch (((giro % 360) + 360) % 360) {
    case 90: return 6;
    case 180: return 3;
    case 270: return 8;
    default: return 1;
  }
}

void Guardar(const std::string& ruta, std::span<const uint8_t> bytes) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  if (f) f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) Fail(FailureKind::IO, "Cannot write " + ruta + ".");
}

}  // namespace omr::pintor
