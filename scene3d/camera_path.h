// The part-1 flight: a track of keyframes (camera position and angles, then per object its
// angles and position) evaluated on a clamped quadratic B-spline at a parameter that
// advances uniformly with the tick, so the flight lasts exactly the path period.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tidemark::scene3d {

inline constexpr int kMaxSceneObjects = 5;
inline constexpr std::size_t kPoseWords = 6 + 6 * kMaxSceneObjects;
// The arena block the track is copied into: 150 keyframes of a one-object scene.
inline constexpr std::uint32_t kTrackBlockBytes = 3'600;

// The pose every part-1 frame is drawn from, as the keyframe words are laid out.
struct PoseState {
  std::array<std::int16_t, kPoseWords> words{};

  std::int16_t camera(int i) const { return words[static_cast<std::size_t>(i)]; }  // x, y, z
  std::int16_t cameraAngle(int i) const { return words[3 + static_cast<std::size_t>(i)]; }
  std::int16_t objectAngle(int object, int i) const {
    return words[6 + 6 * static_cast<std::size_t>(object) + static_cast<std::size_t>(i)];
  }
  std::int16_t objectPosition(int object, int i) const {
    return words[9 + 6 * static_cast<std::size_t>(object) + static_cast<std::size_t>(i)];
  }
};

// The built-in track: its 16-bit byte length (240), then ten keyframes of one object.
std::span<const std::uint8_t> CameraPath();

// Sets `pose` from `track` (length word, then records of `objects` objects) at `tick`;
// `period` is the path's length in ticks (above 0), and ticks past it start the path again.
void EvaluatePath(std::span<const std::uint8_t> track, int objects, std::int32_t period,
                  std::uint32_t tick, PoseState& pose);

}  // namespace tidemark::scene3d
