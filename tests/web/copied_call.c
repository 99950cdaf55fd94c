/* Lumora web test — the playground's C call, as the page copies it, compiled against the library.
 *
 *   copied_call <sprite> <background> <argb> <alpha> <format> <out>
 *
 * <sprite>, <background>, <argb> and <alpha> are lumora_playground_reference's "views" files
 * (ship04.bmp's width, height and pixels in <format> (565, 555, 5650); back.bmp's 640 x 480 pixels
 * in <format>; ship04.bmp's width, height and ARGB8888 words; the same and its A8 alpha). The
 * copied text (the file named by COPIED_CALL, included below as it is) sees them as `sprite`,
 * `screen`, `argb` and `alpha`; the screen's pixels after the call go to <out>. */
#include <stdio.h>
#include <stdlib.h>

#include "fx/fx_c.h"

static unsigned char* ReadAll(const char* path, long* size) {
    FILE* f = fopen(path, "rb");
    unsigned char* bytes = NULL;
    if (!f) return NULL;
    if (fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) > 0 && fseek(f, 0, SEEK_SET) == 0) {
        bytes = malloc((size_t)*size);
        if (bytes && fread(bytes, 1, (size_t)*size, f) != (size_t)*size) {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(f);
    return bytes;
}

/* The width and height at the start of a "views" file. */
static int32_t Word(const unsigned char* bytes) {
    return (int32_t)(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (uint32_t)bytes[3] << 24);
}

int main(int argc, char** argv) {
    long spriteSize = 0, screenSize = 0, argbSize = 0, alphaSize = 0;
    unsigned char* spriteFile;
    unsigned char* screenPixels;
    unsigned char* argbFile;
    unsigned char* alphaFile;
    int32_t format;
    if (argc != 7) {
        fprintf(stderr, "usage: copied_call <sprite> <background> <argb> <alpha> <format> <out>\n");
        return 2;
    }
    spriteFile = ReadAll(argv[1], &spriteSize);
    screenPixels = ReadAll(argv[2], &screenSize);
    argbFile = ReadAll(argv[3], &argbSize);
    alphaFile = ReadAll(argv[4], &alphaSize);
    format = (int32_t)atoi(argv[5]);
    if (!spriteFile || !screenPixels || !argbFile || !alphaFile || spriteSize < 8 || argbSize < 8 ||
        alphaSize < 8 || screenSize != 640 * 480 * 2)
        return 2;
    {
        const fx_const_view sprite = {spriteFile + 8, Word(spriteFile), Word(spriteFile + 4),
                                      2 * Word(spriteFile), format};
        const fx_const_view argb = {argbFile + 8, Word(argbFile), Word(argbFile + 4), 4 * Word(argbFile),
                                    FX_FORMAT_ARGB8888};
        const fx_const_view alpha = {alphaFile + 8, Word(alphaFile), Word(alphaFile + 4), Word(alphaFile),
                                     FX_FORMAT_A8};
        const fx_view screen = {screenPixels, 640, 480, 2 * 640, format};
        FILE* out;
        (void)sprite; /* each call reads some of the views */
        (void)argb;
        (void)alpha;
        {
#include COPIED_CALL
            if (r != FX_OK) {
                fprintf(stderr, "the call answered %s\n", fx_result_text(r));
                return 1;
            }
        }
        out = fopen(argv[6], "wb");
        if (!out || fwrite(screenPixels, 1, (size_t)screenSize, out) != (size_t)screenSize) return 1;
        fclose(out);
    }
    free(spriteFile);
    free(screenPixels);
    free(argbFile);
    free(alphaFile);
    return 0;
}
