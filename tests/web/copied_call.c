/* Lumora web test — the playground's C call, as the page copies it, compiled against the library.
 *
 *   copied_call <sprite> <background> <format> <out>
 *
 * <sprite> and <background> are lumora_playground_reference's "views" files (ship04.bmp's width,
 * height and pixels; back.bmp's 640 x 480 pixels) in <format> (565, 555, 5650). The copied text
 * (the file named by COPIED_CALL, included below as it is) sees them as `sprite` and `screen`;
 * the screen's pixels after the call go to <out>. */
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

int main(int argc, char** argv) {
    long spriteSize = 0, screenSize = 0;
    unsigned char* spriteFile;
    unsigned char* screenPixels;
    int32_t size[2];
    int32_t format;
    if (argc != 5) {
        fprintf(stderr, "usage: copied_call <sprite> <background> <format> <out>\n");
        return 2;
    }
    spriteFile = ReadAll(argv[1], &spriteSize);
    screenPixels = ReadAll(argv[2], &screenSize);
    format = (int32_t)atoi(argv[3]);
    if (!spriteFile || !screenPixels || spriteSize < 8 || screenSize != 640 * 480 * 2) return 2;
    size[0] = (int32_t)(spriteFile[0] | spriteFile[1] << 8 | spriteFile[2] << 16 | spriteFile[3] << 24);
    size[1] = (int32_t)(spriteFile[4] | spriteFile[5] << 8 | spriteFile[6] << 16 | spriteFile[7] << 24);
    {
        const fx_const_view sprite = {spriteFile + 8, size[0], size[1], 2 * size[0], format};
        const fx_view screen = {screenPixels, 640, 480, 2 * 640, format};
#include COPIED_CALL
        FILE* out;
        if (r != FX_OK) {
            fprintf(stderr, "the call answered %s\n", fx_result_text(r));
            return 1;
        }
        out = fopen(argv[4], "wb");
        if (!out || fwrite(screenPixels, 1, (size_t)screenSize, out) != (size_t)screenSize) return 1;
        fclose(out);
    }
    free(spriteFile);
    free(screenPixels);
    return 0;
}
