// The grid mesher and the per-material grid batches, without a device: which faces a cell gives,
// how far they merge, that the merged quads still cover exactly the visible faces facing outward,
// and how cells are stored, replaced and dropped.
#include <map>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/renderer/BatchManager.h"
#include "support/TestSupport.h"

namespace {

using rend::BatchManager;
using rend::BlockVertex;
using rend::GridBatches;
using Cell = std::vector<std::uint32_t>;

// Type 1 opaque (class 1, material 0), 2 glass (class 3, material 10), 3 alpha (class 4,
// material 5), 4 a second opaque type, 5 class 2 (material 15).
rend::GridBlockTable testTypes()
{
    // Types 1 and 4 share class and material and differ only in the middle value, which the
    // vertices carry as their attribute. That lets a test put two different opaque types side by
    // side.
    rend::GridBlockTable table;
    table[1] = {1, 11, 0};
    table[2] = {3, 22, 10};
    table[3] = {4, 33, 5};
    table[4] = {1, 44, 0};
    table[5] = {2, 55, 15};
    return table;
}

// The type takes the top byte and the colour the 24 bits below: type 1 with 0xABCDEF gives
// 0x01ABCDEF. A colour above 0xFFFFFF would change the type.
constexpr std::uint32_t voxel(std::uint32_t type, std::uint32_t colour)
{
    return type << 24 | colour;
}

// z runs fastest, then y, then x: (3, 4, 5) is (3 * 16 + 4) * 16 + 5 = 837. Each coordinate has to
// stay within 0 to 15, as a z of 16 would name the first voxel of the next y.
std::uint32_t& at(Cell& cell, int x, int y, int z)
{
    return cell[static_cast<std::size_t>((x * 16 + y) * 16 + z)];
}

// 16 x 16 x 16 voxels, where the value 0 means no block.
Cell emptyCell()
{
    return Cell(4096, 0);
}

const std::array<const std::uint32_t*, 6> kNoNeighbours{};

class BatchGrid : public ::testing::Test {
protected:
    void SetUp() override { m_manager.setupGridBatches(nullptr, nullptr, nullptr, testTypes()); }

    // Meshes a cell under a key, replacing what that key stored before. The instance value is
    // always 9, which the vertex test expects back.
    void mesh(const Cell& cell, std::uint32_t key = 1, const std::array<const std::uint32_t*, 6>& neighbours = kNoNeighbours,
              const Vec3i& origin = {0, 0, 0}, std::uint32_t materialOverride = GridBatches::kNoOverride)
    {
        m_manager.buildGridCell(key, cell.data(), neighbours, origin, 9, materialOverride);
    }

    // The stored vertices of a cell in a material; empty when it has none.
    std::vector<BlockVertex> stored(std::uint32_t key, std::uint32_t material) const
    {
        const rend::GridBatch& batch = m_manager.gridBatches().batches[material];
        // Slots are found by cell key and material together, with the material from bit 26 up: key
        // 1 in material 10 is 1 + (10 << 26) = 671088641. Keys must stay below 1 << 26 or they
        // would run into the material. In material 0 the sum is the plain key.
        auto found = batch.cellSlots.find(key + (material << 26));
        if (!found.found())
            return {};
        const auto& slot = batch.slots[found.value()];
        // Returns a copy, so a test can keep the vertices while it meshes or removes further
        // cells.
        return {slot.vertices.get(), slot.vertices.get() + slot.vertexCount};
    }

    testsupport::RecordingConsole m_log;
    BatchManager m_manager;
};

glm::vec3 position(const BlockVertex& vertex)
{
    return {vertex.x, vertex.y, vertex.z};
}

glm::vec3 faceNormal(std::uint32_t code)
{
    switch (code) {
    case rend::FaceCode::NegativeX: return {-1, 0, 0};
    case rend::FaceCode::PositiveX: return {1, 0, 0};
    case rend::FaceCode::NegativeY: return {0, -1, 0};
    case rend::FaceCode::PositiveY: return {0, 1, 0};
    case rend::FaceCode::NegativeZ: return {0, 0, -1};
    case rend::FaceCode::PositiveZ: return {0, 0, 1};
    // An unknown code gets a zero normal, whose dot product is 0 and so fails the outward check in
    // tally().
    default: return {0, 0, 0};
    }
}

// Per face code: quads and their summed area, in units of one block face (0.25 x 0.25).
struct FaceTally {
    // Kept apart from the area because merging lowers the number of quads but must leave the
    // covered faces unchanged.
    std::map<std::uint32_t, int> quads;
    std::map<std::uint32_t, double> faces;
};

// Also checks that every triangle faces outward along its face code's direction.
FaceTally tally(const std::vector<BlockVertex>& vertices)
{
    FaceTally result;
    EXPECT_EQ(vertices.size() % 6, 0u);
    for (std::size_t q = 0; q + 6 <= vertices.size(); q += 6) {
        const std::uint32_t code = vertices[q].faceCode;
        const glm::vec3 normal = faceNormal(code);
        double area = 0.0;
        for (std::size_t t = q; t < q + 6; t += 3) {
            // The cross product follows the winding, so a positive dot product with the face
            // normal means the triangle runs counter-clockwise seen from outside. Half its length
            // is the triangle's area.
            const glm::vec3 cross = glm::cross(position(vertices[t + 1]) - position(vertices[t]),
                                               position(vertices[t + 2]) - position(vertices[t]));
            EXPECT_GT(glm::dot(cross, normal), 0.0f) << "quad " << q / 6 << " code " << std::hex << code;
            area += 0.5 * glm::length(cross);
        }
        ++result.quads[code];
        // One block face is 0.25 * 0.25 = 0.0625. The side of a row of sixteen measures 4 by 0.25,
        // an area of 1.0, and so counts as 16 faces.
        result.faces[code] += area / 0.0625;
    }
    return result;
}

int quadCount(const FaceTally& tally)
{
    int total = 0;
    for (const auto& [code, quads] : tally.quads)
        total += quads;
    return total;
}

double faceCount(const FaceTally& tally)
{
    double total = 0;
    for (const auto& [code, faces] : tally.faces)
        total += faces;
    return total;
}

// Cells built from a few blocks, each with its expected quads in material 0 and the number of
// block faces they cover together.
struct ShapeCase {
    // Becomes the test's name through the generator below, so it has to be unique in the suite and
    // alphanumeric.
    const char* name;
    std::vector<std::array<int, 4>> blocks;  // x, y, z, colour
    int quads;
    int faces;
};

class BatchGridShapes : public BatchGrid, public ::testing::WithParamInterface<ShapeCase> {};

// Passing 0x123456 makes the row one colour, so its long sides can merge; any other colour
// alternates with it and breaks the merge at every block.
std::vector<std::array<int, 4>> rowAlongZ(int colourOfOdd)
{
    std::vector<std::array<int, 4>> blocks;
    for (int z = 0; z < 16; ++z)
        blocks.push_back({3, 4, z, z % 2 ? colourOfOdd : 0x123456});
    return blocks;
}

std::vector<std::array<int, 4>> wallAtX5()
{
    std::vector<std::array<int, 4>> blocks;
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z)
            blocks.push_back({5, y, z, 0x00FF00});
    return blocks;
}

// Four blocks in x, three in z and the given height in y. At height 2 the sides are 4 * 3 = 12, 4
// * 2 = 8 and 3 * 2 = 6 faces, each there twice, 52 in all.
std::vector<std::array<int, 4>> slab(int height)
{
    std::vector<std::array<int, 4>> blocks;
    for (int x = 2; x < 6; ++x)
        for (int y = 0; y < height; ++y)
            for (int z = 1; z < 4; ++z)
                blocks.push_back({x, y, z, 0x0000FF});
    return blocks;
}

TEST_P(BatchGridShapes, QuadsAndCoveredFaces)
{
    const ShapeCase& shape = GetParam();
    Cell cell = emptyCell();
    for (const auto& block : shape.blocks)
        at(cell, block[0], block[1], block[2]) = voxel(1, static_cast<std::uint32_t>(block[3]));
    mesh(cell);
    const FaceTally faces = tally(stored(1, 0));
    EXPECT_EQ(quadCount(faces), shape.quads);
    // Comparing for equality is sound here: all corners are multiples of 0.25, which floats hold
    // exactly.
    EXPECT_DOUBLE_EQ(faceCount(faces), shape.faces);
}

// Faces between touching blocks are hidden even where the colours differ: two blocks have 12
// faces, less the 2 they share, giving 10. The step has six blocks and six contacts, 36 - 12 = 24
// faces. Its ten quads are two each for both x sides, the top and the far z end, and one each for
// the bottom and the near z end, where the two rows are flush.
INSTANTIATE_TEST_SUITE_P(
    Cells, BatchGridShapes,
    ::testing::Values(ShapeCase{"OneBlock", {{7, 7, 7, 0xABCDEF}}, 6, 6},
                      // One quad per side; the two ends are one face each.
                      ShapeCase{"RowOfSixteenAlongZ", rowAlongZ(0x123456), 6, 66},
                      ShapeCase{"RowOfAlternatingColours", rowAlongZ(0x654321), 16 * 4 + 2, 66},
                      ShapeCase{"TwoColoursSideBySide", {{0, 0, 0, 1}, {0, 0, 1, 2}}, 10, 10},
                      ShapeCase{"WallOfOneSlice", wallAtX5(), 6, 2 * 256 + 4 * 16},
                      // 4 x 3 x 2 blocks: every side is one rectangle.
                      ShapeCase{"Box", slab(2), 6, 2 * (12 + 8 + 6)},
                      ShapeCase{"Slab", slab(1), 6, 2 * (12 + 4 + 3)},
                      // Rows of four and two blocks starting together: their sides stay apart.
                      ShapeCase{"Step", {{3, 0, 0, 1}, {3, 0, 1, 1}, {3, 0, 2, 1}, {3, 0, 3, 1}, {3, 1, 0, 1}, {3, 1, 1, 1}}, 10,
                                24}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST_F(BatchGrid, VerticesCarryInstanceFaceCodeAttributeAndColour)
{
    Cell cell = emptyCell();
    at(cell, 0, 0, 0) = voxel(1, 0xABCDEF);
    // The origin has a negative part, so the offset is checked in both directions.
    mesh(cell, 1, kNoNeighbours, {16, -32, 48});
    const std::vector<BlockVertex> vertices = stored(1, 0);
    // Six faces of two triangles with three vertices each; there is no index list.
    ASSERT_EQ(vertices.size(), 36u);
    glm::vec3 low(1e9f), high(-1e9f);
    for (const BlockVertex& vertex : vertices) {
        EXPECT_EQ(vertex.instanceValue, 9u);
        EXPECT_EQ(vertex.attribute, 11u);
        // The type byte is gone from the colour: only the lower 24 bits of the voxel arrive.
        EXPECT_EQ(vertex.colour, 0xABCDEFu);
        low = glm::min(low, position(vertex));
        high = glm::max(high, position(vertex));
    }
    EXPECT_EQ(low, glm::vec3(4.0f, -8.0f, 12.0f)) << "origin in voxels, a voxel 0.25 wide";
    EXPECT_EQ(high, glm::vec3(4.25f, -7.75f, 12.25f));
    const FaceTally faces = tally(vertices);
    for (std::uint32_t code : {rend::FaceCode::NegativeX, rend::FaceCode::PositiveX, rend::FaceCode::NegativeY,
                               rend::FaceCode::PositiveY, rend::FaceCode::NegativeZ, rend::FaceCode::PositiveZ})
        EXPECT_EQ(faces.quads.at(code), 1) << std::hex << code;
}

struct PairCase {
    const char* name;
    // Block types from testTypes(), not visibility classes.
    std::uint32_t first, second;
    // Does the first block show its face towards the second, and the second towards the first?
    bool firstShows, secondShows;
};

class BatchGridFaceClasses : public BatchGrid, public ::testing::WithParamInterface<PairCase> {};

// The blocks at x = 4 and x = 5 meet in the plane x = 5 * 0.25 = 1.25. Both shared faces would lie
// there, so the face code tells whose face it is, while the outer faces at 1.0 and 1.5 are not
// counted. All materials are searched, since the two types may be stored in different batches. A
// visible face adds six vertices.
TEST_P(BatchGridFaceClasses, SharedFaceFollowsTheVisibilityTable)
{
    const PairCase& pair = GetParam();
    Cell cell = emptyCell();
    at(cell, 4, 4, 4) = voxel(pair.first, 1);
    at(cell, 5, 4, 4) = voxel(pair.second, 2);
    mesh(cell);
    int towardsSecond = 0;
    int towardsFirst = 0;
    for (std::uint32_t material = 0; material < GridBatches::kMaterialCount; ++material) {
        for (const BlockVertex& vertex : stored(1, material)) {
            towardsSecond += vertex.faceCode == rend::FaceCode::PositiveX && vertex.x == 1.25f ? 1 : 0;
            towardsFirst += vertex.faceCode == rend::FaceCode::NegativeX && vertex.x == 1.25f ? 1 : 0;
        }
    }
    EXPECT_EQ(towardsSecond, pair.firstShows ? 6 : 0);
    EXPECT_EQ(towardsFirst, pair.secondShows ? 6 : 0);
}

// Types 1 and 4 hide each other's face although they differ, because they share a class. Glass
// against opaque and class 2 against opaque are one-sided, so the order of the pair matters to the
// expected values.
INSTANTIATE_TEST_SUITE_P(Pairs, BatchGridFaceClasses,
                         ::testing::Values(PairCase{"OpaqueOpaque", 1, 4, false, false},
                                           PairCase{"OpaqueGlass", 1, 2, true, false},
                                           PairCase{"GlassGlass", 2, 2, false, false},
                                           PairCase{"AlphaOpaque", 3, 1, true, true},
                                           PairCase{"AlphaAlpha", 3, 3, false, false},
                                           PairCase{"ClassTwoOpaque", 5, 1, false, true}),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// A block at x = 15 touches the voxel at x = 0 of the next cell, which is entry 1 of the
// neighbours. Meshing the same key again with that neighbour given replaces the stored quads, so
// just the face towards +x is lost and five remain.
TEST_F(BatchGrid, BorderFacesDependOnTheNeighbourCell)
{
    Cell cell = emptyCell();
    at(cell, 15, 3, 3) = voxel(1, 5);
    Cell beyond = emptyCell();
    at(beyond, 0, 3, 3) = voxel(1, 5);

    mesh(cell);
    EXPECT_EQ(tally(stored(1, 0)).quads[rend::FaceCode::PositiveX], 1) << "a missing neighbour reads empty";

    std::array<const std::uint32_t*, 6> neighbours{};
    neighbours[1] = beyond.data();
    mesh(cell, 1, neighbours);
    const FaceTally faces = tally(stored(1, 0));
    EXPECT_EQ(faces.quads.count(rend::FaceCode::PositiveX), 0u);
    EXPECT_EQ(quadCount(faces), 5);
}

TEST_F(BatchGrid, MaterialsGoToTheirOwnBatchesUnlessOverridden)
{
    Cell cell = emptyCell();
    at(cell, 1, 1, 1) = voxel(1, 5);
    at(cell, 9, 9, 9) = voxel(2, 5);
    mesh(cell);
    EXPECT_EQ(stored(1, 0).size(), 36u);
    EXPECT_EQ(stored(1, 10).size(), 36u);

    // Both blocks now go to material 16 whatever their type says, 2 * 36 = 72 vertices. They do
    // not touch, so no face is hidden.
    mesh(cell, 1, kNoNeighbours, {0, 0, 0}, 16);
    EXPECT_TRUE(stored(1, 0).empty()) << "a material the cell no longer uses loses its slot";
    EXPECT_TRUE(stored(1, 10).empty());
    EXPECT_EQ(stored(1, 16).size(), 72u);
    EXPECT_EQ(m_manager.gridBatches().batches[0].slotsInUse, 0u);
}

// A checkerboard of one material: no two blocks touch, nothing merges.
TEST_F(BatchGrid, CheckerboardCellMeshesCompletely)
{
    Cell cell = emptyCell();
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z)
                if ((x + y + z) % 2 == 0)
                    at(cell, x, y, z) = voxel(1, 0x336699);
    mesh(cell);
    const std::vector<BlockVertex> vertices = stored(1, 0);
    // Half of the 4096 voxels are filled, each with all six faces.
    EXPECT_EQ(vertices.size(), 2048u * 36u);
    EXPECT_DOUBLE_EQ(faceCount(tally(vertices)), 2048.0 * 6.0);
}

// Every voxel shows all six faces: alpha and opaque blocks alternate, forced into one material.
TEST_F(BatchGrid, WorstCaseCellMeshesCompletely)
{
    Cell cell = emptyCell();
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z)
                at(cell, x, y, z) = voxel((x + y + z) % 2 == 0 ? 1 : 3, 0x336699);
    // The override sends both types to one batch, so a single slot has to take all 4096 * 36 =
    // 147,456 vertices.
    mesh(cell, 1, kNoNeighbours, {0, 0, 0}, 0);
    const std::vector<BlockVertex> vertices = stored(1, 0);
    EXPECT_EQ(vertices.size(), 4096u * 36u);
    EXPECT_DOUBLE_EQ(faceCount(tally(vertices)), 4096.0 * 6.0);

    // The scratch keeps its size: the next cell meshes from the same arrays.
    at(cell, 0, 0, 0) = 0;
    mesh(cell, 2, kNoNeighbours, {0, 0, 0}, 0);
    // Emptying the corner voxel removes just its own 36 vertices. Its neighbours were already
    // showing their faces towards it, so no new ones appear.
    EXPECT_EQ(stored(2, 0).size(), 4095u * 36u);
}

TEST_F(BatchGrid, SlotTableGrowsAtTheHundredTwentyNinthCell)
{
    Cell cell = emptyCell();
    at(cell, 0, 0, 0) = voxel(1, 1);
    // Keys start at 0, which is an ordinary cell key and must be found like the others.
    for (std::uint32_t key = 0; key < 128; ++key)
        mesh(cell, key);
    // Refers to the batch and not to one of its slots, so it can be used across the growth of the
    // slot table.
    const rend::GridBatch& batch = m_manager.gridBatches().batches[0];
    EXPECT_EQ(batch.slots.size(), 128u);
    mesh(cell, 128);
    EXPECT_EQ(batch.slots.size(), 256u);
    EXPECT_EQ(batch.slotsInUse, 129u);
    EXPECT_EQ(batch.totalVertices, 129u * 36u);
    // Looks up every cell again after the growth, as the slots made before it must keep their
    // vertices and their keys.
    for (std::uint32_t key = 0; key <= 128; ++key)
        EXPECT_EQ(stored(key, 0).size(), 36u) << key;
}

// The cells take slots 0, 1 and 2 in the order they are meshed. Removing key 10 frees slot 0, and
// key 30 moves there from slot 2, so the slots in use stay contiguous. The lookup has to follow
// the move, which is why key 30 is expected at 0.
TEST_F(BatchGrid, RemovingACellMovesTheLastSlotIntoItsPlace)
{
    Cell one = emptyCell();
    at(one, 0, 0, 0) = voxel(1, 1);
    // The second cell gets an extra block that touches nothing, so its 72 vertices tell it apart
    // from the cells with 36 if slots were mixed up.
    Cell two = one;
    at(two, 8, 8, 8) = voxel(1, 1);
    mesh(one, 10);
    mesh(two, 20);
    mesh(one, 30);
    m_manager.removeGridCell(10, 0);
    const rend::GridBatch& batch = m_manager.gridBatches().batches[0];
    EXPECT_EQ(batch.slotsInUse, 2u);
    EXPECT_EQ(batch.totalVertices, 36u + 72u);
    EXPECT_TRUE(stored(10, 0).empty());
    EXPECT_EQ(stored(20, 0).size(), 72u);
    EXPECT_EQ(stored(30, 0).size(), 36u);
    EXPECT_EQ(batch.cellSlots.find(30u).value(), 0u);
    EXPECT_TRUE(batch.dirty);

    m_manager.removeGridCell(99, 0);
    EXPECT_EQ(batch.slotsInUse, 2u) << "an unknown cell changes nothing";
}

}  // namespace
