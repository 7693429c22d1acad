// The writer thread of large image files: every piece arrives whole and in
// order, and a write that fails mid-file reaches the caller with its error.
#include "Image.h"
#include "PieceWriter.h"

#include <gtest/gtest.h>

#include <string.h>
#include <thread>
#include <vector>

namespace {

// The write end of a pipe as the file, and a reader that keeps the first
// nKeep bytes and then closes its end, as a disk that fills up would stop
// taking them.
struct PipeFile {
    explicit PipeFile(size_t nKeep)
    {
        HANDLE r = nullptr, w = nullptr;
        EXPECT_TRUE(CreatePipe(&r, &w, nullptr, 64 * 1024));
        file.m_hFile.Reset(w);
        reader = std::thread([this, r, nKeep] {
            std::vector<BYTE> buf(64 * 1024);
            while (got.size() < nKeep) {
                DWORD n = 0;
                const DWORD want = (DWORD)std::min(buf.size(), nKeep - got.size());
                if (!ReadFile(r, buf.data(), want, &n, nullptr) || n == 0)
                    break;
                got.insert(got.end(), buf.begin(), buf.begin() + n);
            }
            CloseHandle(r);
        });
    }
    ~PipeFile()
    {
        file.Close();
        if (reader.joinable())
            reader.join();
    }
    // Everything the reader took, once the writing end is closed.
    const std::vector<BYTE>& Received()
    {
        file.Close();
        reader.join();
        return got;
    }

    CImageFile file;
    std::thread reader;
    std::vector<BYTE> got;
};

const SIZE_T kPiece = 100 * 1000;

// Fills every piece with its own number, byte by byte, and hands nPieces
// of them over; FALSE from the first Put or from Finish that fails.
BOOL WritePieces(CPieceWriter& pieces, int nPieces)
{
    for (int i = 0; i < nPieces; ++i) {
        BYTE* out = pieces.Next();
        for (SIZE_T k = 0; k < kPiece; ++k)
            out[k] = (BYTE)(i * 31 + k * 7);
        if (!pieces.Put(kPiece))
            return FALSE;
    }
    return pieces.Finish();
}

TEST(PieceWriter, EveryPieceArrivesWholeAndInOrder)
{
    const int n = 40;
    PipeFile pipe(n * kPiece);
    CPieceWriter pieces(pipe.file, kPiece);
    ASSERT_TRUE(pieces.IsReady());
    ASSERT_TRUE(WritePieces(pieces, n));
    const std::vector<BYTE>& got = pipe.Received();
    ASSERT_EQ((size_t)n * kPiece, got.size());
    for (int i = 0; i < n; ++i)
        for (SIZE_T k = 0; k < kPiece; ++k)
            ASSERT_EQ((BYTE)(i * 31 + k * 7), got[i * kPiece + k]) << "piece " << i << " byte " << k;
}

TEST(PieceWriter, AWriteThatFailsMidFileFailsTheFileWithItsError)
{
    // The reader takes two and a half pieces, then goes.
    PipeFile pipe(kPiece * 5 / 2);
    CPieceWriter pieces(pipe.file, kPiece);
    ASSERT_TRUE(pieces.IsReady());
    SetLastError(0);
    EXPECT_FALSE(WritePieces(pieces, 40));
    const DWORD error = GetLastError();
    EXPECT_TRUE(error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) << error;
    EXPECT_EQ(kPiece * 5 / 2, pipe.Received().size());
}

} // namespace
