/*
 * Loads 3D objects into the emulated machine's arena and draws part 1 from them. LoadObjects takes
 * either the file named on the command line or the embedded table, has the loader build a mesh,
 * and PlaceObject copies it into arena memory. The order of calls matters: the sine table must be
 * filled before LoadObjects, objects must be placed before ReserveDepthList sizes its list, and
 * the light map must be built before StartPart1 derives a round model from it. After that, each
 * Part1Frame evaluates the camera path at a tick, then transforms, sorts, draws and presents.
 */
#include "scene3d/scene.h"

#include <cstring>
#include <stdexcept>

#include "dosapi/calls.h"
#include "dosapi/files.h"
#include "scene3d/face_drawing.h"
#include "scene3d/object_loader.h"

namespace tidemark::scene3d {
namespace {

// Scene 0, the only one: object 0.
constexpr std::uint8_t kScene0[] = {0};

// Where the file name goes for the open call: the spare part of the ShadeTable block,
// free until the colour tables are built.
constexpr std::uint16_t kNameOffset = 0x2000;

// Gives the tail of a message that the caller has begun, such as "cannot be opened: file not
// found". A code without its own case keeps its number, so 31 becomes "DOS error 31".
std::string DosReason(std::uint16_t error) {
  switch (error) {
    case dosapi::kFileNotFound:
      return "file not found";
    case dosapi::kPathNotFound:
      return "path not found (only names in the current directory)";
    case dosapi::kTooManyOpenFiles:
      return "too many open files";
    case dosapi::kAccessDenied:
      return "access denied";
    default:
      return "DOS error " + std::to_string(error);
  }
}

// Views `count` elements of T at a linear address without copying, so writes through the span land
// in the machine's memory. Pointer is given the size in bytes: 10 entries of 16 bits ask for 20.
// The address must be aligned for T.
template <typename T>
std::span<T> ArenaArray(platform::MachineInterface& m, std::uint32_t linear, std::size_t count) {
  return {reinterpret_cast<T*>(
              m.memory().Pointer(linear, static_cast<std::uint32_t>(count * sizeof(T)))),
          count};
}

}  // namespace

std::span<const std::int16_t> Scene::Sine() const {
  return ArenaArray<const std::int16_t>(m_, memory_.sineTable, video::kSineEntries);
}

std::span<const std::uint8_t, raster::kLightMapBytes> Scene::lightMap() const {
  return std::span<const std::uint8_t, raster::kLightMapBytes>(
      m_.memory().Pointer(memory_.textureWindow, raster::kLightMapBytes), raster::kLightMapBytes);
}

std::span<const std::int32_t, raster::kDivisionEntries> Scene::divisionTable() const {
  return std::span<const std::int32_t, raster::kDivisionEntries>(
      ArenaArray<const std::int32_t>(m_, memory_.divisionTable, raster::kDivisionEntries).data(),
      raster::kDivisionEntries);
}

// The PSP holds the command tail's length at 0x80 and its text from 0x81. For the tail " A.OBJ X",
// first is 0 and end is 6, so the name is "A.OBJ". With two leading blanks the first argument is
// empty, and the result is still true with an empty name.
bool Scene::CommandLineFile(std::string& name) const {
  const std::uint32_t psp = dosapi::GetPsp(m_) * 16u;
  const std::uint8_t length = m_.memory().Read8(psp + 0x80);
  std::string tail(length, '\0');
  for (std::uint32_t i = 0; i < length; ++i)
    tail[i] = static_cast<char>(m_.memory().Read8(psp + 0x81 + i));
  // Every blank ends an argument and starts the next; what precedes the first blank is
  // not an argument.
  const std::size_t first = tail.find(' ');
  if (first == std::string::npos) return false;
  const std::size_t end = tail.find(' ', first + 1);
  name = tail.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
  return true;
}

// Reads the whole file through DOS calls, borrowing two machine buffers: the ShadeTable block for
// the name and the FrameBuffer for the contents. Whatever either held there is overwritten, so
// this belongs before both are in use. On failure `problem` holds only a predicate, which
// LoadObjects puts after the file's name.
bool Scene::ReadObjectFile(const std::string& name, std::vector<std::uint8_t>& bytes,
                           std::string& problem) {
  dosapi::Files files(m_);
  // The open call takes segment:offset, so the block must start on a 16-byte boundary for this
  // segment and kNameOffset to reach the bytes written below.
  const std::uint16_t shadeSegment = static_cast<std::uint16_t>(memory_.shadeTable >> 4);
  std::uint8_t* at = m_.memory().Pointer(memory_.shadeTable + kNameOffset,
                                         static_cast<std::uint32_t>(name.size() + 1));
  std::memcpy(at, name.c_str(), name.size() + 1);
  const auto handle = files.Open({kNameOffset, shadeSegment}, 0);
  if (!handle) {
    problem = "cannot be opened: " + DosReason(files.LastError());
    return false;
  }
  // The size from a seek to the end, then back to the start.
  const std::optional<std::uint32_t> end = files.Seek(*handle, 2, 0);
  if (!end || !files.Seek(*handle, 0, 0)) {
    files.Close(*handle);
    problem = "cannot be read: " + DosReason(files.LastError());
    return false;
  }
  const std::uint32_t size = *end;
  // Checked before the read because the count is passed in 16 bits: 65,535 still fits, while
  // 65,536 would become a request for 0 bytes.
  if (size > kMaxDescriptionBytes) {
    files.Close(*handle);
    problem = "is " + std::to_string(size) + " bytes long (at most 65,535)";
    return false;
  }
  // The FrameBuffer holds the file until the description is built.
  const platform::FarPtr buffer = video_.frameBufferAddress();
  const std::optional<std::uint16_t> got =
      files.Read(*handle, buffer, static_cast<std::uint16_t>(size));
  files.Close(*handle);
  if (!got) {
    problem = "cannot be read: " + DosReason(files.LastError());
    return false;
  }
  const std::uint32_t read = *got;
  if (read != size) {
    problem = "gave " + std::to_string(read) + " of its " + std::to_string(size) + " bytes";
    return false;
  }
  const std::uint8_t* data = m_.memory().Pointer(buffer.segment * 16u, read);
  // Copied out because the FrameBuffer is drawn over later, while the description is kept.
  bytes.assign(data, data + read);
  return true;
}

// Copies a built mesh into the arena and points the object's views at the copy, so `mesh` may be
// discarded afterwards.
void Scene::PlaceObject(int number, const BuiltMesh& mesh, const ArenaAllocator& allocate) {
  Object3D& o = objects_[static_cast<std::size_t>(number)];
  const std::uint32_t vertexBytes =
      static_cast<std::uint32_t>(mesh.vertices.size() * sizeof(MeshVertex));
  const std::uint32_t faceBytes = static_cast<std::uint32_t>(mesh.faces.size() * sizeof(MeshFace));
  // Vertices first, then faces, right after each other.
  const std::uint32_t vertices = allocate(vertexBytes);
  const std::uint32_t faces = allocate(faceBytes);
  o.vertices = ArenaArray<MeshVertex>(m_, vertices, mesh.vertices.size());
  o.faces = ArenaArray<MeshFace>(m_, faces, mesh.faces.size());
  std::copy(mesh.vertices.begin(), mesh.vertices.end(), o.vertices.begin());
  std::copy(mesh.faces.begin(), mesh.faces.end(), o.faces.begin());
}

// A named file replaces the embedded table entirely, leaving a single object. Its errors are the
// user's to see and return false; a bad built-in description throws instead.
bool Scene::LoadObjects(std::span<const std::uint8_t> table, const ArenaAllocator& allocate,
                        std::string& problem) {
  std::string name;
  if (CommandLineFile(name)) {
    std::vector<std::uint8_t> bytes;
    auto mesh =
        ReadObjectFile(name, bytes, problem) ? ParseObject(bytes, Sine(), problem) : std::nullopt;
    // A missing mesh counts as 0 bytes, which skips the budget test and keeps the earlier problem
    // text. An oversized mesh is reset so that both cases share the failure branch below, before
    // anything is allocated.
    const std::uint32_t needed =
        mesh ? ObjectArenaBytes(mesh->vertices.size(), mesh->faces.size()) : 0;
    if (needed > kFileObjectArenaBytes) {
      problem =
          "needs " + std::to_string(needed) + " bytes of memory for its mesh (at most 65,536)";
      mesh.reset();
    }
    if (!mesh) {
      problem = "3D object file " + name + " " + problem;
      return false;
    }
    PlaceObject(0, *mesh, allocate);
    objectCount_ = 1;
    description_ = std::move(bytes);
    return true;
  }
  // The embedded table is the program's own data; its descriptions are well formed.
  const auto entries = ObjectTableEntries(table);
  for (std::size_t i = 0; i < entries.size() && i < kMaxObjects; ++i) {
    const auto description = ReadDescription(entries[i], problem);
    const auto mesh = description ? BuildMesh(*description, Sine(), problem) : std::nullopt;
    if (!mesh) throw std::logic_error("built-in 3D object " + std::to_string(i) + " " + problem);
    PlaceObject(static_cast<int>(i), *mesh, allocate);
    // Only the bytes the description occupies are kept, since the entry's span may run on past
    // them.
    if (i == 0)
      description_.assign(entries[0].begin(),
                          entries[0].begin() + static_cast<std::ptrdiff_t>(description->length));
    objectCount_ = i + 1;
  }
  return true;
}

// One entry per face of object 0 is enough because scene 0 draws only that object. A scene with
// more objects would need the sum of their faces.
void Scene::ReserveDepthList(const ArenaAllocator& allocate) {
  const std::size_t entries = objects_[0].faces.size();
  depthList_ = ArenaArray<DepthEntry>(
      m_, allocate(static_cast<std::uint32_t>(entries * sizeof(DepthEntry))), entries);
}

void Scene::BuildDivisionTable() {
  raster::BuildDivisionTable(raster::DivisionEntries(
      ArenaArray<std::int32_t>(m_, memory_.divisionTable, raster::kDivisionEntries).data(),
      raster::kDivisionEntries));
}

void Scene::BuildLightMap() {
  raster::BuildLightMap(std::span<std::uint8_t, raster::kLightMapBytes>(
      m_.memory().Pointer(memory_.textureWindow, raster::kLightMapBytes), raster::kLightMapBytes));
}

// May be called again: the track block is allocated only while track_ is 0 and reused afterwards.
// The model is taken from the light map as it stands now, so a later change to the map would leave
// round_ out of date. Evaluating at tick 0 sets the opening pose.
void Scene::StartPart1(std::int32_t period, const ArenaAllocator& allocate) {
  scene_ = 0;
  period_ = period;
  round_ = raster::RoundLightMap::Of(lightMap());
  if (track_ == 0) track_ = allocate(kTrackBlockBytes);
  const auto path = CameraPath();
  std::memcpy(m_.memory().Pointer(track_, kTrackBlockBytes), path.data(), path.size());
  EvaluatePath(std::span<const std::uint8_t>(m_.memory().Pointer(track_, kTrackBlockBytes),
                                             kTrackBlockBytes),
               static_cast<int>(std::size(kScene0)), period_, 0, pose_);
}

// Draws one frame for `tick`; the pose comes from the tick and not from a count of frames, so
// skipped ticks do not slow the camera.
void Scene::Part1Frame(std::uint32_t tick) {
  EvaluatePath(std::span<const std::uint8_t>(m_.memory().Pointer(track_, kTrackBlockBytes),
                                             kTrackBlockBytes),
               static_cast<int>(std::size(kScene0)), period_, tick, pose_);
  const Object3D sceneObjects[] = {objects_[kScene0[0]]};
  TransformScene(pose_, Sine(), sceneObjects, env_, video_.window);
  // Sorting follows the transform because depths depend on this frame's pose. The bucket area is
  // working space in the arena, separate from the depth list.
  const auto list =
      SortedFaces(sceneObjects, depthList_,
                  ArenaArray<DepthEntry>(m_, memory_.depthBuckets, kBuckets * kBucketEntries));
  // The background goes in before any face, since the faces are drawn over it in the same
  // FrameBuffer.
  video_.CopyBackgroundWindow();
  RasterTarget target{video_.FrameBuffer().data(), lightMap().data(),
                      m_.memory().Pointer(memory_.shadeTable, 65'536),
                      raster::DivisionTable(divisionTable().data())};
  target.round = roundLightMap();
  raster::ClipVertexPool pool(
      ArenaArray<MeshVertex>(m_, memory_.clipVertexPool, raster::kClipPoolRecords).data());
  FaceDrawer drawer(target, pool, video_.window);
  faces_ += drawer.DrawDepthList(list, sceneObjects);
  ++frames_;
  video_.Present();
}

}  // namespace tidemark::scene3d
