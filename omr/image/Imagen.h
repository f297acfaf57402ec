#pragma once
// The in-memory sheet picture: packed 0x00RRGGBB pixels, row-major from the top-left.
// Images never change once an operation has returned them, so copies share the pixels.
#include <cstdint>
#include <memory>
#include <span>

namespace omr {

class Imagen {
 public:
  // A black image of w x h pixels (w, h >= 0).
  Imagen(int32_t w, int32_t h);
  // An image whose pixels are left unset, for an operation that writes every one of them.
  static Imagen PorEscribir(int32_t w, int32_t h);

  int32_t W() const { return w_; }
  int32_t H() const { return h_; }
  const int32_t* Pixeles() const { return px_.get(); }
  // Only the operation (or test) that builds an image writes through this.
  int32_t* PixelesMut() { return px_.get(); }
  int32_t At(int32_t x, int32_t y) const { return px_[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(w_)]; }
  // Same pixel buffer: a turn by a whole number of circles returns the same image.
  bool SameAs(const Imagen& o) const { return px_ == o.px_; }

  // Decodes a JPEG or PNG held in memory. OmrException "El archivo no es una imagen válida."
  // or "La imagen es demasiado grande. Escanéala a 300 DPI.".
  static Imagen Abrir(std::span<const uint8_t> datos);
  // Abrir, Girar(grados), then, when the longer side passes `lado`, Escalar to the width
  // Round(W * lado / longer side): the same pixels, without the full-size image in between.
  static Imagen AbrirReducida(std::span<const uint8_t> datos, int32_t grados, int32_t lado);
  // Turn by a multiple of 90 degrees (90 counter-clockwise); argument failure otherwise.
  Imagen Girar(int32_t grados) const;
  // Bilinear resampling to a new width; height H * width / W truncated.
  Imagen Escalar(int32_t ancho) const;
  // The EXIF orientation value stored in a JPEG, or 1. Never fails.
  static int32_t OrientacionExif(std::span<const uint8_t> datos);

 private:
  struct SinCeros {};
  Imagen(int32_t w, int32_t h, SinCeros);
  int32_t w_ = 0;
  int32_t h_ = 0;
  std::shared_ptr<int32_t[]> px_;
};

}  // namespace omr
