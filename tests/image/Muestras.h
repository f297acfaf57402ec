#pragma once
// Small images made in memory for the image and engine tests.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "omr/image/Codificador.h"
#include "omr/image/Imagen.h"

namespace omr::muestras {

using Bytes = std::vector<uint8_t>;

inline Imagen Uniforme(int32_t w, int32_t h, int32_t rgb) {
  Imagen img(w, h);
  int32_t* p = img.PixelesMut();
  for (int64_t i = 0; i < static_cast<int64_t>(w) * h; ++i) p[i] = rgb;
  return img;
}

template <typename F>
Imagen Pintada(int32_t w, int32_t h, F&& color) {
  Imagen img(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) img.PixelesMut()[x + static_cast<size_t>(y) * w] = color(x, y);
  return img;
}

inline Bytes Rgb(const Imagen& img) {
  Bytes b;
  b.reserve(static_cast<size_t>(img.W()) * img.H() * 3);
  for (int64_t i = 0; i < static_cast<int64_t>(img.W()) * img.H(); ++i) {
    const int32_t p = img.Pixeles()[i];
    b.push_back(static_cast<uint8_t>(p >> 16));
    b.push_back(static_cast<uint8_t>(p >> 8));
    b.push_back(static_cast<uint8_t>(p));
  }
  return b;
}

inline Bytes Png(const Imagen& img) { return CodificarPng(img.W(), img.H(), 3, Rgb(img).data()); }
inline Bytes Jpg(const Imagen& img, int32_t calidad = 90) {
  return CodificarJpg(img.W(), img.H(), 3, Rgb(img).data(), calidad);
}
// A one-channel JPEG of one level, the cheapest way to a large JPEG.
inline Bytes JpgGris(int32_t w, int32_t h, uint8_t nivel) {
  Bytes g(static_cast<size_t>(w) * h, nivel);
  return CodificarJpg(w, h, 1, g.data(), 50);
}

// ---- byte builders ----
inline void Put(Bytes& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
}
inline void Put(Bytes& b, const Bytes& v) { b.insert(b.end(), v.begin(), v.end()); }
inline void Be16(Bytes& b, uint32_t v) { Put(b, {int(v >> 8 & 0xFF), int(v & 0xFF)}); }
inline void Be32(Bytes& b, uint32_t v) { Put(b, {int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)}); }

// One JPEG segment: FF m, its length (counting itself) and its body.
inline Bytes Segmento(int m, const Bytes& cuerpo) {
  const size_t n = cuerpo.size() + 2;
  Bytes b(n + 2);
  b[0] = 0xFF;
  b[1] = static_cast<uint8_t>(m);
  b[2] = static_cast<uint8_t>(n >> 8 & 0xFF);
  b[3] = static_cast<uint8_t>(n & 0xFF);
  std::copy(cuerpo.begin(), cuerpo.end(), b.begin() + 4);
  return b;
}
inline Bytes App1Exif(const Bytes& tiff) {
  Bytes c{'E', 'x', 'i', 'f', 0, 0};
  Put(c, tiff);
  return Segmento(0xE1, c);
}
// A TIFF block whose IFD0 (at offset 8) holds the given (tag, value) entries.
inline Bytes Tiff(bool intel, std::initializer_list<std::array<uint32_t, 2>> entradas) {
  auto u16 = [&](Bytes& b, uint32_t v) { intel ? Put(b, {int(v & 0xFF), int(v >> 8 & 0xFF)}) : Be16(b, v); };
  auto u32 = [&](Bytes& b, uint32_t v) {
    intel ? Put(b, {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}) : Be32(b, v);
  };
  Bytes b = intel ? Bytes{0x49, 0x49} : Bytes{0x4D, 0x4D};
  u16(b, 42);
  u32(b, 8);
  u16(b, static_cast<uint32_t>(entradas.size()));
  for (const auto& e : entradas) {
    u16(b, e[0]);
    u16(b, 3);  // SHORT
    u32(b, 1);
    u16(b, e[1]);
    u16(b, 0);
  }
  u32(b, 0);  // no next directory
  return b;
}
// The JPEG with an Exif APP1 placed right after its start-of-image marker.
inline Bytes ConExif(const Bytes& jpg, int32_t orientacion) {
  Bytes b(jpg.begin(), jpg.begin() + 2);
  Put(b, App1Exif(Tiff(false, {{0x0112, static_cast<uint32_t>(orientacion)}})));
  b.insert(b.end(), jpg.begin() + 2, jpg.end());
  return b;
}

// ---- hand-made PNGs (stored deflate blocks, so any size is cheap to build) ----
inline uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}
inline void Chunk(Bytes& png, const char* tipo, const Bytes& datos) {
  Be32(png, static_cast<uint32_t>(datos.size()));
  const size_t inicio = png.size();
  Put(png, {tipo[0], tipo[1], tipo[2], tipo[3]});
  Put(png, datos);
  Be32(png, Crc32(png.data() + inicio, png.size() - inicio));
}
inline Bytes CabeceraPng(uint32_t w, uint32_t h, int profundidad = 8, int tipoColor = 0) {
  Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  Be32(ihdr, w);
  Be32(ihdr, h);
  Put(ihdr, {profundidad, tipoColor, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  return png;
}
// A complete 1-bit gray PNG, all black: w * h pixels in about w * h / 8 bytes.
inline Bytes PngNegro1Bit(uint32_t w, uint32_t h) {
  Bytes png = CabeceraPng(w, h, 1, 0);
  const size_t fila = 1 + (w + 7) / 8;
  const size_t total = fila * h;  // filter byte 0 and zero samples
  Bytes z{0x78, 0x01};
  uint32_t a = 1, b = 0;
  for (size_t hecho = 0; hecho < total;) {
    const size_t k = std::min<size_t>(65535, total - hecho);
    hecho += k;
    Put(z, {hecho == total ? 1 : 0, int(k & 0xFF), int(k >> 8), int(~k & 0xFF), int((~k >> 8) & 0xFF)});
    z.insert(z.end(), k, 0);
    for (size_t i = 0; i < k; ++i) b = (b + a) % 65521;  // a stays 1 over zero bytes
  }
  Be32(z, (b << 16) | a);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace omr::muestras
