#pragma once
// Painted sheets as files: PNG and JPEG bytes through stb_image_write, and a JPEG that carries
// an Exif orientation tag, as a camera held sideways writes it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "omr/image/Imagen.h"

namespace omr::pintor {

std::vector<uint8_t> Png(const Imagen& img);
std::vector<uint8_t> Jpg(const Imagen& img, int32_t calidad = 92);
// The JPEG with an Exif APP1 segment (big-endian TIFF, one IFD0 entry: tag 0x0112 = orientacion)
// right after its start-of-image marker. Argument failure for data that is not a JPEG.
std::vector<uint8_t> ConOrientacionExif(std::span<const uint8_t> jpg, int32_t orientacion);
// The Exif orientation that makes a loader undo a quarter turn applied with Imagen::Girar:
// 90 -> 6, 180 -> 3, 270 -> 8, otherwise 1.
int32_t ExifQueDeshace(int32_t giro);
// Writes the whole file, creating or replacing it; IO failure when it cannot.
void Guardar(const std::string& ruta, std::span<const uint8_t> bytes);

}  // namespace omr::pintor
