// Camera and object rotation matrices from the pose, camera-space positions, projection
// to the screen with window outcodes, and environment coordinates from rotated normals.
// 14-bit fixed point throughout (16384 stands for 1.0), fed by the SineTable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "forms/forms.h"
#include "scene3d/camera_path.h"
#include "scene3d/mesh.h"
#include "video/frame_buffer.h"

namespace tidemark::scene3d {

using Matrix = std::array<std::array<std::int32_t, 3>, 3>;

inline constexpr std::size_t kEnvEntries = 512;
using EnvTable = std::array<std::uint8_t, kEnvEntries>;

// Entry k = round(asin(k / 256) * 512 / pi).
const std::array<std::int16_t, 256>& AsinTable();
// Entries 0..510 from AsinTable, entry 511 (never read) 0.
EnvTable BuildEnvTable();

// The rotation by angles 1, 2, 3 (512 steps a turn).
Matrix RotationMatrix(std::span<const std::int16_t> sine, int angle1, int angle2, int angle3);
// M x R, each product shifted before the sum.
Matrix Combine(const Matrix& m, const Matrix& r);
// A matrix row times a 16-bit vector, in 16-bit arithmetic.
std::int16_t RowProduct(const std::array<std::int32_t, 3>& row, std::int16_t a0, std::int16_t a1,
                        std::int16_t a2);

// Where a screen point lies relative to the window.
std::uint8_t Outcode(std::int32_t x, std::int32_t y, const raster::ScreenWindow& window);

struct ObjectPlacement {
  Matrix combined;         // C = M x R
  std::int16_t offset[3];  // M x (object position - camera position)
};

// How TransformObject runs: the plain loop, or sixteen vertices at a time in AVX-512
// lanes. Both write the same records.
enum class TransformForm { kPlain, kAvx512 };
inline constexpr std::array<forms::Form, 2> kTransformFormList = {
    {{"portable", forms::Level::kPortable}, {"avx512", forms::Level::kAvx512}}};
inline constexpr forms::Loop kTransformForms{"transform", kTransformFormList};
// The form the program runs.
inline TransformForm ChosenTransformForm() {
  return forms::Chosen<TransformForm>(kTransformForms);
}

// Moves, projects and environment-maps every vertex of one object.
void TransformObject(const ObjectPlacement& placement, std::span<MeshVertex> vertices,
                     const EnvTable& env, const raster::ScreenWindow& window,
                     TransformForm form = ChosenTransformForm());
// The AVX-512 form (transform_avx512.cpp; x86-64 builds only), for processors at its level.
void TransformObjectAvx512(const ObjectPlacement& placement, std::span<MeshVertex> vertices,
                           const EnvTable& env, const raster::ScreenWindow& window);

// The camera matrix once, then each object of the scene (scene-list order, object j
// posed by slot j of `pose`) placed and transformed.
void TransformScene(const PoseState& pose, std::span<const std::int16_t> sine,
                    std::span<const Object3D> objects, const EnvTable& env,
                    const raster::ScreenWindow& window,
                    TransformForm form = ChosenTransformForm());

}  // namespace tidemark::scene3d
