/*
 * zykreader: reads a Parvex Zyk raster file and hands its image out one line of one colour plane
 * at a time.
 *
 * One reading at a time, kept in static state; call from one thread at a time. A reading starts
 * with InitFromFile (or Init with a host read function), which reads the header records up to the
 * begin-page record. The host then asks for colours, size and resolution and fetches lines in
 * increasing order with GetImageByLine. The library logs nothing; every failure is a result of 0
 * or false. Paths are 8-bit text owned by the caller; lines are copied into caller-owned buffers;
 * the library owns and frees its own buffers.
 *
 * Exports, by ordinal (zykreader.def carries the same numbers for a Windows build):
 *   1 GetInfo  2 GetImageByLine  3 Init  4 Uninit  5 InitFromFile  6 UninitFromFile
 *   7 GetJobColors  8 GetResolution
 *
 * Behaviour this library settles where the file format leaves room:
 *  - ESC S records with n = 63: bytes 3..6 hold a little-endian 32-bit number N, byte 7 the
 *    opcode, and the payload of N + h + 63 bytes starts at byte 8. These records are never used;
 *    they are skipped as the data arrive, so a large one is never held in memory as a whole.
 *  - A raw entry longer than the plane line, or a PackBits entry that decodes to more than the
 *    plane line, is cut at the end of the line; a PackBits literal run or repeat that runs past
 *    the end of its entry is cut at the end of the entry. Such lines are kept, not rejected.
 *  - Line records with more plane entries than the page has planes (at most 6): the extra entries
 *    are read over and dropped.
 *  - Fetching a line before the current block of lines fails (GetImageByLine returns false); it
 *    does not re-read the file. Start the reading again to go back.
 *  - Once decoding fails (end of file inside a needed record, a malformed record), the reading is
 *    broken: every later GetImageByLine fails until the next successful start.
 *  - InitFromFile that cannot open its file leaves no reading: every fetch fails.
 *  - Each start resets every header value (resolution, size, depth, colours = 4), so a second file
 *    never shows values of the first.
 *  - The colour count is limited to 6 when the page begins, for an empty page too.
 *  - Whether the begin-page record is followed by an end-page record (an empty page) is decided
 *    on the bytes that follow it; while they could still be the start of one, more are read.
 *  - An empty page (begin page directly followed by end page) has no line window: GetInfo gives
 *    lineBits 0, and GetImageByLine succeeds for every line below the height without writing.
 *  - An image size whose width or height exceeds 2^31 - 1 is rejected, and so is a page whose
 *    line window would take more than 1 GiB (planes, at least one, x window rows x line bytes):
 *    the start returns 0.
 *  - The read function is never asked for more than its capacity: when a record lacks more than
 *    the 128 KB read buffer holds, `minimum` is the capacity and the next read continues. A read
 *    that reports success with fewer than `minimum` bytes, with more than `capacity`, or with no
 *    byte at all (the library reads only when it needs data), fails.
 *  - Records after the page's last line are checked as far as they are already read: anything
 *    but control records up to an end-page record without payload (short form, L = 0) fails
 *    the fetch in progress; an end-page record in the n = 62 or n = 63 form has a payload. The
 *    records after the end-page record are ignored.
 *  - Blocks of lines: 720 per block for InitFromFile, 320 for Init.
 *  - Init: `userValue` is pointer-sized and passed back untouched. Uninit does not close the file
 * of InitFromFile; UninitFromFile does.
 *  - After Uninit every value reads 0 and every fetch fails until the next start.
 */
#ifndef ZYKREADER_H
#define ZYKREADER_H

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ZYK_API __stdcall
#else
#define ZYK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Host read function of Init. Places at most `capacity` bytes into `buffer`, stores their number
 * in `*bytesRead` and returns non-zero; returns 0 when it cannot deliver at least `minimum` bytes
 * (the bytes the parser still lacks for the record it is reading, 0 between records).
 * `reserved` points to a 32-bit field of the reading and may be ignored.
 */
typedef int32_t(ZYK_API* ReadCallback)(void* userValue, uint8_t* buffer, int32_t capacity,
                                       int32_t minimum, int32_t* reserved, int32_t* bytesRead);

/*
 * 1. lineBits = bytes of one output plane line x 8, lines = image height, bitsPerPixel = 1 or 2.
 * False (nothing written) when a pointer is null.
 */
bool ZYK_API GetInfo(int32_t* lineBits, int32_t* lines, int32_t* bitsPerPixel);

/*
 * 2. Copies one output plane line (lineBits / 8 bytes) of `plane` and image line `line` into
 * `destination`, decoding the next block of lines when needed. False when the line is outside the
 * image or before the current block, the plane outside 0 .. GetJobColors() - 1, `destination` null,
 * `size` below the line's bytes, or decoding fails. Writes exactly lineBits / 8 bytes.
 */
bool ZYK_API GetImageByLine(uint8_t* destination, int32_t plane, int32_t line, int32_t size);

/* 3. Starts a reading fed by `readCallback`. Non-zero on success. */
int32_t ZYK_API Init(ReadCallback readCallback, void* userValue);

/* 4. Ends the reading and frees its buffers. */
void ZYK_API Uninit(void);

/* 5. Starts a reading of the file at `path` (closing a file of an earlier reading). Non-zero on
 * success. */
int32_t ZYK_API InitFromFile(const char* path);

/* 6. Uninit, then closes the file. */
void ZYK_API UninitFromFile(void);

/* 7. Colour planes of the page (at most 6 once the page has begun). */
int32_t ZYK_API GetJobColors(void);

/* 8. Resolution in dpi. False when either resolution is 0 or a pointer null. */
bool ZYK_API GetResolution(int32_t* x, int32_t* y);

#ifdef __cplusplus
}
#endif

#endif /* ZYKREADER_H */
