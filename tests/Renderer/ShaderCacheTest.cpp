// The shader cache's names, include records and file checks, without a GPU.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "RenderTestSupport.h"
#include "support/FreshProcess.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/renderer/ShaderCompiler.h"

namespace rend {
namespace {

// Checks run from pure functions to files on disk to separate processes. The checksum, file name
// and include scan tests pass in text and compare results. ShaderCacheFileTest writes a sample
// result, then changes its bytes or an included source and expects the next read to refuse it. A
// file name can stand for several permutations, so the read hands back the stored permutation key
// and loadShader must not take another permutation's stage. The last test starts the writer test
// above it in two processes, passing path and fill through the environment and pacing them with
// marker files.
TEST(ShaderCache, Crc32IsTheStandardChecksum)
{
    const std::string text = "123456789";
    // The register starts with all bits set and crc32Update returns it before the final inversion,
    // so the caller applies the ~ to get the published check value for these nine digits.
    EXPECT_EQ(~crc32Update(0xFFFFFFFFu, text.data(), text.size()), 0xCBF43926u);
    // A file that can't be read gives 0 instead of an error.
    EXPECT_EQ(fileCrc32("/no/such/file"), 0u);
}

// The name is the file's stem, the entry, PS for stage 1 or VS for any other stage, then the
// defines with no separator, then .sco. For sky.glsl, mainPS, stage 1 and A, B that gives sky +
// mainPS + PS + AB + .sco.
TEST(ShaderCache, NamesRunStemEntryStageAndDefinesTogether)
{
    const std::string sky = "$GAME_DATA/Shaders/glsl/sky.glsl";
    struct Case {
        const char* what;
        std::string file;
        const char* entry;
        std::vector<std::string> defines;
        std::uint32_t stage;
        const char* name;
    };
    // Names are not unique: {"A", "B"} and {"AB"} both end in AB, and the same stem in another
    // folder gives the same name. The permutation key stored in the file has to tell these apart.
    const Case cases[] = {
        {"pixel stage", sky, "mainPS", {"A", "B"}, 1, "skymainPSPSAB.sco"},
        {"vertex stage", sky, "mainPS", {"A", "B"}, 0, "skymainPSVSAB.sco"},
        {"any other stage", sky, "mainPS", {"A", "B"}, 2, "skymainPSVSAB.sco"},
        {"defines in the caller's order", sky, "mainPS", {"B", "A"}, 1, "skymainPSPSBA.sco"},
        {"one define that reads as two", sky, "mainPS", {"AB"}, 1, "skymainPSPSAB.sco"},
        {"no defines", sky, "skyVS", {}, 0, "skyskyVSVS.sco"},
        {"only the last extension goes", "$GAME_DATA/Shaders/glsl/post.copy.glsl", "mainVS", {}, 0,
         "post.copymainVSVS.sco"},
        {"the folder is not part of it", "$MOD_1/Shaders/glsl/sky.glsl", "mainPS", {"A", "B"}, 1, "skymainPSPSAB.sco"},
        {"a bare file name", "sky.glsl", "mainPS", {}, 1, "skymainPSPS.sco"},
    };
    for (const Case& c : cases) EXPECT_EQ(shaderCacheFileName(c.file, c.entry, c.defines, c.stage), c.name) << c.what;
}

// An entry or define that is empty, starts with a digit or holds a space, slash, dot or newline
// gives an empty name. Without this, "../x" would put path steps into a file name.
TEST(ShaderCache, NamesRefuseWhatIsNotAnIdentifier)
{
    const std::string file = "$GAME_DATA/Shaders/glsl/sky.glsl";
    for (const std::string& bad : {std::string("../x"), std::string("A B"), std::string(""), std::string("1A"),
                                   std::string("A/B"), std::string("A\nB")}) {
        // The bad text is tried first as a define and then as the entry, since both become part of
        // the name.
        EXPECT_EQ(shaderCacheFileName(file, "mainPS", {bad}, 1), "") << bad;
        EXPECT_EQ(shaderCacheFileName(file, bad, {}, 1), "") << bad;
    }
}

TEST(ShaderCache, NamesStayBelowTwoHundredFiftySixCharacters)
{
    const std::string file = "$GAME_DATA/Shaders/glsl/sky.glsl";
    // "sky" + "mainVS" + "VS" + ".sco" is 15 characters; the defines fill the rest.
    EXPECT_EQ(shaderCacheFileName(file, "mainVS", {std::string(120, 'D'), std::string(120, 'E')}, 0).size(), 255u);
    // One character more makes 15 + 241 = 256, and the result is an empty name, not a shortened
    // one that could match another permutation's.
    EXPECT_EQ(shaderCacheFileName(file, "mainVS", {std::string(120, 'D'), std::string(121, 'E')}, 0), "");
    // The limit holds for the sum as well: each define is just 20 characters, but 31 of them make
    // 620.
    std::vector<std::string> many(31, std::string(20, 'D'));
    EXPECT_EQ(shaderCacheFileName(file, "mainVS", many, 0), "");
}

// One source text and the include paths the scan should record, in order. The name becomes part of
// the test's name, so it must be unique and use only letters, digits and underscores.
struct ScanCase {
    const char* name;
    const char* source;
    std::vector<std::string> includes;
};

class IncludeScanTest : public ::testing::TestWithParam<ScanCase> {};

// Compares the recorded paths alone; the checksums in the records are not looked at. A scan that
// stops early still succeeds, so the sources with no recorded include also have to return true.
TEST_P(IncludeScanTest, OnlyIncludeLinesAtTheTopAreRecorded)
{
    std::vector<ShaderIncludeRecord> records;
    std::string error;
    ASSERT_TRUE(scanShaderIncludes(GetParam().source, records, error)) << error;
    std::vector<std::string> paths;
    for (const ShaderIncludeRecord& record : records) paths.push_back(record.path);
    EXPECT_EQ(paths, GetParam().includes);
}

// Comment lines, with or without a leading space, and a #define let the scan go on; an empty line
// or a leading tab ends it. In comments_between, a and b are recorded but c is not, because an
// empty line comes before it. Recorded paths get the shader folder in front, and a CRLF ending
// leaves no carriage return in them.
INSTANTIATE_TEST_SUITE_P(
    Sources, IncludeScanTest,
    ::testing::Values(
        ScanCase{"two", "#include \"a.glsl\"\n#include \"b.glsl\"\nvoid f();\n",
                 {"$GAME_DATA/Shaders/glsl/a.glsl", "$GAME_DATA/Shaders/glsl/b.glsl"}},
        ScanCase{"comments_between", "// top\n#include \"a.glsl\"\n /* x */\n#include \"b.glsl\"\n\n#include \"c.glsl\"\n",
                 {"$GAME_DATA/Shaders/glsl/a.glsl", "$GAME_DATA/Shaders/glsl/b.glsl"}},
        ScanCase{"empty_first_line", "\n#include \"a.glsl\"\n", {}},
        ScanCase{"define_is_not_an_include", "#define X 1\n#include \"a.glsl\"\n", {"$GAME_DATA/Shaders/glsl/a.glsl"}},
        ScanCase{"tab_ends_the_scan", "\t#include \"a.glsl\"\n", {}},
        ScanCase{"crlf", "#include \"a.glsl\"\r\n#include \"b.glsl\"\r\n",
                 {"$GAME_DATA/Shaders/glsl/a.glsl", "$GAME_DATA/Shaders/glsl/b.glsl"}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

// With the 24 characters of the shader folder in front, the path has 194, more than a whole
// 184-byte include record. The scan fails with a message instead of cutting the path, which would
// then name a different file.
TEST(ShaderCache, IncludePathsTooLongForTheirFieldAreRefused)
{
    std::vector<ShaderIncludeRecord> records;
    std::string error;
    EXPECT_FALSE(scanShaderIncludes("#include \"" + std::string(170, 'x') + "\"\n", records, error));
    EXPECT_NE(error.find("longer"), std::string::npos);
}

class ShaderCacheFileTest : public ::testing::Test {
protected:
    // A result with one include and two sampler pairs. The byte offsets in the tests below depend
    // on these counts, so adding an include or a sampler moves them.
    ShaderCompileResult sample() const
    {
        ShaderCompileResult result;
        result.cachePath = m_data.cacheFolder() + "/sample.sco";
        // Four different bytes, so a wrong byte order shows in the file.
        result.sourceCrc = 0x12345678u;
        result.kind = ShaderPayload::Binary;
        result.binaryFormat = 0x8741;
        // The explicit length of 11 keeps the zero byte and what follows it; a payload handled as
        // a C string would end after two bytes.
        result.payload = std::string("\x01\x02\x00\x03payload", 11);
        result.samplerSlots = {{0, 6}, {3, 12}};
        // The checksum is taken from the file as it is now, because a read compares it with the
        // include on disk. A made-up value would make every sample stale.
        result.includes = {{"$GAME_DATA/Shaders/glsl/camera.glsl", fileCrc32("$GAME_DATA/Shaders/glsl/camera.glsl")}};
        return result;
    }

    // Opened as binary so that line-ending translation can't shift the offsets the tests use.
    std::string readFile(const std::string& path) const
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    testsupport::RecordingConsole m_log;
    rendertest::ShaderDataFolder m_data;
};

TEST_F(ShaderCacheFileTest, WrittenFilesReadBackWhole)
{
    const ShaderCompileResult written = sample();
    ASSERT_TRUE(writeShaderCache(written));
    ShaderCompileResult read;
    ASSERT_TRUE(readShaderCache(written.cachePath, written.sourceCrc, read));
    EXPECT_EQ(read.kind, written.kind);
    EXPECT_EQ(read.binaryFormat, written.binaryFormat);
    EXPECT_EQ(read.payload, written.payload);
    EXPECT_EQ(read.samplerSlots, written.samplerSlots);
    ASSERT_EQ(read.includes.size(), 1u);
    EXPECT_EQ(read.includes[0].path, written.includes[0].path);

    // The layout is the source CRC at 0, the header size at 4, the 184-byte include records from
    // 8, and the payload kind right after them.
    const std::string bytes = readFile(written.cachePath);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x78\x56\x34\x12", 4)) << "little-endian CRC first";
    // The size is 192, which is negative in a signed char, hence the cast before comparing.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[4]), 8 + 184) << "header size with one include record";
    EXPECT_EQ(bytes.substr(8, 35), "$GAME_DATA/Shaders/glsl/camera.glsl");
    // The path is zero-terminated inside its fixed-size field.
    EXPECT_EQ(bytes[8 + 35], '\0');
}

// Each damaged copy differs from a good file in one place or is cut short, and the read must
// return false for it.
TEST_F(ShaderCacheFileTest, StaleOrDamagedFilesAreNotUsed)
{
    const ShaderCompileResult written = sample();
    ASSERT_TRUE(writeShaderCache(written));
    const std::string good = readFile(written.cachePath);
    ShaderCompileResult read;
    EXPECT_FALSE(readShaderCache(written.cachePath, written.sourceCrc + 1, read)) << "another source version";

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string hugeHeader = good;
    // Byte 5 is the second byte of the header size, so 192 becomes 192 + 0x7F00 = 32704, far past
    // the end of the file.
    hugeHeader[5] = '\x7f';
    std::string oddHeader = good;
    // A size of 9 leaves one byte after the first 8, which is no multiple of 184.
    oddHeader[4] = 9;
    std::string badKind = good;
    // Offset 192 is the first byte after the single include record, where the payload kind is
    // stored.
    badKind[8 + 184] = 7;
    for (const Case& c : {Case{"empty", ""}, Case{"shorter than its header", good.substr(0, 100)},
                          Case{"only the CRC", good.substr(0, 4)}, Case{"header past the end", hugeHeader},
                          Case{"header not a whole number of records", oddHeader},
                          Case{"unknown payload kind", badKind},
                          Case{"no payload", good.substr(0, 8 + 184 + 12 + 16)}}) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the read.
        std::ofstream(written.cachePath, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_FALSE(readShaderCache(written.cachePath, written.sourceCrc, read)) << c.what;
    }

    // An include that changed since the file was written makes it stale.
    std::ofstream(written.cachePath, std::ios::binary | std::ios::trunc) << good;
    // The restored file has to be accepted first; otherwise the refusal after the edit would prove
    // nothing about the include.
    ASSERT_TRUE(readShaderCache(written.cachePath, written.sourceCrc, read));
    m_data.appendToShader("camera.glsl", "\n// changed\n");
    EXPECT_FALSE(readShaderCache(written.cachePath, written.sourceCrc, read));
}

// Two permutations that share a file name each find the other's file stale.
TEST_F(ShaderCacheFileTest, AFileRecordsWhichPermutationItHolds)
{
    ShaderCompileResult written = sample();
    written.file = "$GAME_DATA/Shaders/glsl/sky.glsl";
    written.entry = "mainPS";
    written.defines = {"A", "B"};
    written.stage = 1;
    ASSERT_TRUE(writeShaderCache(written));
    ShaderCompileResult read;
    ASSERT_TRUE(readShaderCache(written.cachePath, written.sourceCrc, read));
    // The read succeeds without being told which permutation is wanted. It returns the stored key,
    // and comparing it is up to the caller.
    EXPECT_EQ(read.permutation, shaderPermutationKey(written.file, "mainPS", {"A", "B"}, 1));

    struct Case {
        const char* what;
        std::string key;
    };
    // The first two cases share the file name of the written permutation, so the key alone
    // separates them. The swapped defines and the other stage have names of their own, yet their
    // keys must differ too.
    for (const Case& c : {Case{"one define AB", shaderPermutationKey(written.file, "mainPS", {"AB"}, 1)},
                          Case{"another folder", shaderPermutationKey("$MOD_1/Shaders/glsl/sky.glsl", "mainPS", {"A", "B"}, 1)},
                          Case{"the defines swapped", shaderPermutationKey(written.file, "mainPS", {"B", "A"}, 1)},
                          Case{"another stage", shaderPermutationKey(written.file, "mainPS", {"A", "B"}, 0)}})
        EXPECT_NE(read.permutation, c.key) << c.what;

    // A key length past the end of the file marks it damaged.
    std::string bytes = readFile(written.cachePath);
    // The key length follows the 192-byte header, 12 bytes that start with the payload kind, and
    // two sampler pairs of 8 bytes each, which puts it at 220. Setting its highest byte asks for
    // over two billion characters.
    const std::size_t keyAt = 8 + 184 + 12 + 16;
    bytes[keyAt + 3] = '\x7f';
    std::ofstream(written.cachePath, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(readShaderCache(written.cachePath, written.sourceCrc, read));
}

// Follows the collision through loadShader: the first load misses, the same task hits once its
// result is written, and {"AB"} finds that file under its own name but must not take it.
TEST_F(ShaderCacheFileTest, PermutationsSharingANameNeverTakeEachOthersStage)
{
    ShaderCompileTask task{"$GAME_DATA/Shaders/glsl/post_copy.glsl", "mainPS", {"A", "B"}, 1, nullptr};
    const ShaderCompileResult first = loadShader(task);
    ASSERT_TRUE(first.ok);
    EXPECT_FALSE(first.fromCache);
    EXPECT_EQ(first.cachePath, m_data.cacheFolder() + "/post_copymainPSPSAB.sco");
    ASSERT_TRUE(writeShaderCache(first));
    EXPECT_TRUE(loadShader(task).fromCache);

    task.defines = {"AB"};
    const ShaderCompileResult other = loadShader(task);
    EXPECT_EQ(other.cachePath, first.cachePath);
    EXPECT_FALSE(other.fromCache);
    // The one hit is the repeated load of {"A", "B"}; the colliding load must not log one.
    EXPECT_EQ(m_log.count("Loaded shader from cache: "), 1) << m_log.dump();
}

TEST_F(ShaderCacheFileTest, ExpansionInlinesIncludesOnceAndTakesOutSamplerLines)
{
    m_data.writeShader("twice.glsl", "#include \"camera.glsl\"\n#include \"camera.glsl\"\n#pragma sampler_state(2, 7)\nvoid f() {}\n");
    std::string expanded;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> samplers;
    std::string error;
    ASSERT_TRUE(expandShaderSource("$GAME_DATA/Shaders/glsl/twice.glsl", expanded, samplers, error)) << error;
    std::size_t first = expanded.find("CB_PROJECTION");
    ASSERT_NE(first, std::string::npos);
    // The second include of camera.glsl adds nothing. Inlined twice, its blocks would be declared
    // twice in one shader.
    EXPECT_EQ(expanded.find("CB_PROJECTION", first + 1), std::string::npos);
    EXPECT_EQ(expanded.find("#pragma"), std::string::npos);
    EXPECT_EQ(samplers, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 7}}));

    m_data.writeShader("loop.glsl", "#include \"loop.glsl\"\n");
    EXPECT_TRUE(expandShaderSource("$GAME_DATA/Shaders/glsl/loop.glsl", expanded, samplers, error))
        << "a file including itself is read once";
    m_data.writeShader("missing.glsl", "#include \"nowhere.glsl\"\n");
    // A missing include fails the whole expansion, and the error names the include, not just the
    // file that asked for it.
    EXPECT_FALSE(expandShaderSource("$GAME_DATA/Shaders/glsl/missing.glsl", expanded, samplers, error));
    EXPECT_NE(error.find("nowhere.glsl"), std::string::npos);
}

// The host and a joined game on one machine share the game folder's cache and write the same
// permutations at the same moment, each having written as many files before. Two fresh writers
// started together stand for them: every write of either lands, and the file is always one
// writer's whole, never a mix the driver would refuse at the next start.
constexpr const char* kWriterPath = "VORLIX_SHADER_CACHE_WRITER_PATH";
// The first character of this variable fills the writer's whole payload, so a file mixed from both
// writers matches neither payload.
constexpr const char* kWriterFill = "VORLIX_SHADER_CACHE_WRITER_FILL";
constexpr std::size_t kWriterPayload = 64 * 1024;
constexpr int kWrites = 400;

// Does its work only in a process that has both variables set; in an ordinary run it skips. It
// writes the same path again and again and reads it back after each write, while the other process
// does the same.
TEST(ShaderCacheWriter, WritesOnePermutationAgainAndAgain)
{
    const std::string path = testsupport::environmentValue(kWriterPath);
    const std::string fill = testsupport::environmentValue(kWriterFill);
    if (path.empty() || fill.empty())
        GTEST_SKIP() << "a writer run by TwoWritersOfOnePermutationEachLeaveItWhole";
    ShaderCompileResult written;
    written.cachePath = path;
    written.sourceCrc = 0x12345678u;
    written.kind = ShaderPayload::Binary;
    written.payload = std::string(kWriterPayload, fill[0]);
    // The other writer's payload is a valid find too, since its write may land between this write
    // and the read.
    const std::string other(kWriterPayload, fill[0] == 'a' ? 'b' : 'a');
    // Announced once the payloads are built, so the writes can begin as soon as the go appears.
    testsupport::writeFileWhole(path + ".ready-" + fill, "1");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // After 60 seconds the loop ends even without a go, and the writes start anyway, so a lost
    // parent can't leave this process waiting forever.
    while (!std::filesystem::exists(path + ".go") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    int failed = 0;
    int torn = 0;
    for (int i = 0; i < kWrites; ++i) {
        failed += writeShaderCache(written) ? 0 : 1;
        // A new result for each read, so a payload from an earlier turn can't pass for this one.
        ShaderCompileResult read;
        if (!readShaderCache(path, written.sourceCrc, read) || (read.payload != written.payload && read.payload != other))
            ++torn;
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(torn, 0);
}

// Starts the two writers, waits for both ready files, then creates the go file so that their
// writes overlap. Without that wait, one could finish its 400 writes before the other had started.
TEST_F(ShaderCacheFileTest, TwoWritersOfOnePermutationEachLeaveItWhole)
{
    const std::string path = m_data.cacheFolder() + "/sharedmainVSVS.sco";
    std::vector<testsupport::FreshProcess> writers;
    for (const char* fill : {"a", "b"})
        writers.push_back(testsupport::startFreshProcess(
            {"ShaderCacheWriter.WritesOnePermutationAgainAndAgain", {{kWriterPath, path}, {kWriterFill, fill}}}));
    // Both wait for the go before their first write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // If a writer never gets ready, the wait gives up after 60 seconds and the go is still
    // written, so the other one is released.
    while (!(std::filesystem::exists(path + ".ready-a") && std::filesystem::exists(path + ".ready-b")) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    testsupport::writeFileWhole(path + ".go", "1");
    for (const testsupport::FreshProcess& writer : writers) {
        const testsupport::FreshProcessRun run = testsupport::finishFreshProcess(writer);
        EXPECT_TRUE(run.passedExactly(1)) << run.output;
    }
    // Both writers have ended by now, so this reads the file as the last write left it.
    ShaderCompileResult read;
    EXPECT_TRUE(readShaderCache(path, 0x12345678u, read));
    // The ready and go markers lie in this folder as well, so just names containing .tmp count as
    // leftovers.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_data.cacheFolder()))
        if (entry.path().filename().string().find(".tmp") != std::string::npos)
            left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << "temporaries left: " << testsupport::joined(left);
}

}  // namespace
}  // namespace rend
