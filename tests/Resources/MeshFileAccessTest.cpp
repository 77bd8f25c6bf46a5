// The importer's file access (UTF-8 paths through the C runtime) and the cube's cache file.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/MeshImporter.h"
#include "VorlixCommon/Resources/WcharIOSystem.h"

namespace {

namespace fs = std::filesystem;
using restest::TempFolder;

const std::string kCube = std::string(VORLIX_DATA_DIR) + "/Data/Mesh/cube.obj";

// Counts the process's open descriptors by listing /proc/self/fd. The listing holds a descriptor
// of its own while it runs and counts that too, so the absolute number is one too high and just
// the difference between two calls has meaning.
int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(WcharIOSystem, ExistsOpensNothingThatStaysOpen)
{
    TempFolder folder;
    const std::string file = folder / "f.bin";
    restest::writeBytes(file, {1, 2, 3});
    WcharIOSystem system;
    // Taken after the file is written and the system is constructed, so nothing but the two Exists
    // calls lies between the counts. A handle left open by either the hit or the miss would show
    // as a difference.
    const int before = openDescriptors();
    EXPECT_TRUE(system.Exists(file.c_str()));
    EXPECT_FALSE(system.Exists((folder / "none.bin").c_str()));
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(system.Open((folder / "none.bin").c_str(), "rb"), nullptr);
    EXPECT_EQ(system.getOsSeparator(), '/');
}

TEST(WcharIOSystem, StreamReadsSeeksAndKeepsItsFirstSize)
{
    TempFolder folder;
    const std::string file = folder / "data.bin";
    restest::writeBytes(file, {10, 20, 30, 40, 50});
    WcharIOSystem system;
    // The caller hands the stream back through Close on the same system, as done at the end of the
    // test.
    Assimp::IOStream* stream = system.Open(file.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->FileSize(), 5u);
    EXPECT_EQ(stream->Seek(0, aiOrigin_END), aiReturn_SUCCESS);
    EXPECT_EQ(stream->Tell(), 5u);
    EXPECT_EQ(stream->Seek(1, aiOrigin_SET), aiReturn_SUCCESS);
    std::uint8_t bytes[8] = {};
    // From offset 1 the two bytes read are 20 and 30, which leaves the position at 3. One step
    // back then gives the 2 that Tell reports below.
    EXPECT_EQ(stream->Read(bytes, 1, 2), 2u);
    EXPECT_EQ(bytes[1], 30);
    // Back one byte from the current position: the offset arrives wrapped.
    EXPECT_EQ(stream->Seek(static_cast<std::size_t>(-1), aiOrigin_CUR), aiReturn_SUCCESS);
    EXPECT_EQ(stream->Tell(), 2u);
    EXPECT_EQ(stream->Read(bytes, 4, 2), 0u);  // no complete element of 4 bytes left after 3
    // The size is determined once: growth of the file afterwards is not seen.
    std::ofstream(file, std::ios::binary | std::ios::app) << "more";
    // The temporary stream closes at the end of its statement, so the file already holds 9 bytes
    // on disk when the size is asked for again.
    EXPECT_EQ(stream->FileSize(), 5u);
    system.Close(stream);
    system.Close(nullptr);
}

TEST(WcharIOSystem, ComparePathsResolvesSpellingsOfOneFile)
{
    TempFolder folder;
    restest::writeBytes(folder / "same.obj", {1});
    WcharIOSystem system;
    const std::string absolute = folder / "same.obj";
    const std::string dotted = folder.path + "/./same.obj";
    EXPECT_TRUE(system.ComparePaths(absolute.c_str(), absolute.c_str()));
    EXPECT_TRUE(system.ComparePaths(absolute.c_str(), dotted.c_str()));
    const std::string previous = fs::current_path().string();
    // A relative name resolves against the working directory, so the test moves into the folder.
    // The old directory is restored before TempFolder deletes this one, otherwise later tests in
    // the process would start in a folder that is gone.
    fs::current_path(folder.path);
    EXPECT_TRUE(system.ComparePaths("same.obj", absolute.c_str()));
    fs::current_path(previous);
    // Linux names are case-sensitive.
    EXPECT_FALSE(system.ComparePaths(absolute.c_str(), (folder / "SAME.obj").c_str()));
    // Neither path resolves to a file, and two such failures must not count as a match.
    EXPECT_FALSE(system.ComparePaths("/no/such/a", "/no/such/b"));
}

TEST(MeshImport, FoldersWithNonAsciiNamesImportWithTheirMaterialLibrary)
{
    TempFolder folder;
    // The name mixes characters of one, two and three bytes in UTF-8, so treating bytes as
    // characters or converting through a narrow code page would miss the folder.
    const std::string meshFolder = folder / "Mëshes ✓ 日本";
    fs::create_directories(meshFolder);
    fs::create_directories(folder / "Cache/Mesh");
    // The cube with a material library of its own, read through the same file access.
    std::ifstream in(kCube);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(meshFolder + "/kübe.obj") << "mtllib kübe.mtl\nusemtl Stöne\n" << text;
    std::ofstream(meshFolder + "/kübe.mtl") << "newmtl Stöne\nKd 0.5 0.5 0.5\n";
    // Both files were written through temporaries that closed at once, so they are complete here.
    // The 36 vertices expected are 12 triangles with three corners each, none of them shared.
    const auto data = MeshImporter::import(0x1, meshFolder + "/kübe.obj", folder / "Cache/Mesh/");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->subMeshes.size(), 1u);
    EXPECT_EQ(data->subMeshes[0].vertexCount, 36u);
    EXPECT_EQ(data->subMeshes[0].name, "Stöne");
}

TEST(MeshCache, CubeCacheRoundTripsByteForByteAndGoesStaleWithItsSource)
{
    TempFolder folder;
    const std::string cache = folder.path + "/Cache/Mesh/";
    fs::create_directories(cache);
    const std::string source = folder / "cube.obj";
    fs::copy_file(kCube, source);
    const std::uint32_t flags = 0x3FF;
    const auto imported = MeshImporter::import(flags, source, cache);
    ASSERT_TRUE(imported);
    // Position, four coordinate sets, normal, tangent frame, colour, indices, weights.
    EXPECT_EQ(imported->subMeshes[0].vertices.size(), 36u * 32);
    // The import has already written the cache as a side effect; the same flags, source and folder
    // lead to its path.
    const std::string path = MCO::getCachePath(flags, 0, source, cache);
    const auto written = restest::readBytes(path);
    ASSERT_FALSE(written.empty());

    const auto loaded = MCO::load(flags, 0, source, cache);
    ASSERT_TRUE(loaded);
    // With the imported file removed, the bytes compared next can come only from save.
    fs::remove(path);
    ASSERT_TRUE(MCO::save(*loaded, source, cache));
    EXPECT_EQ(restest::readBytes(path), written);

    // A comment line changes the source but not its geometry, so the cache has to be judged by the
    // source file and not by the resulting mesh.
    std::ofstream(source, std::ios::app) << "\n# changed\n";
    EXPECT_FALSE(MCO::load(flags, 0, source, cache));
    // A load after the change imports again and rewrites the cache for the new source.
    ASSERT_TRUE(MeshImporter::load(flags, source, cache));
    EXPECT_TRUE(MCO::load(flags, 0, source, cache));
}

}  // namespace
