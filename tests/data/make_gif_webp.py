#!/usr/bin/python3
# Writes the small GIF and WebP files in gif/ and webp/ with Pillow, an
# encoder independent of the tool's decoders. They seed the fuzz harnesses
# and are replayed through them with the tests. Run from tests/data.
from PIL import Image

def sheet(mode):
    image = Image.new("RGBA", (12, 8), (255, 0, 255, 255))
    for x, y, colour in [(1, 1, (16, 32, 48, 255)), (2, 1, (16, 32, 48, 255)), (8, 5, (64, 80, 96, 255)),
                         (9, 6, (0, 0, 0, 0))]:
        image.putpixel((x, y), colour)
    return image.convert(mode) if mode != "RGBA" else image

sheet("P").save("gif/sheet.gif")
frames = [sheet("P"), Image.new("P", (12, 8), 3)]
frames[0].save("gif/animation_interlaced.gif", save_all=True, append_images=frames[1:], interlace=True,
               transparency=0)
sheet("RGBA").save("webp/lossless_alpha.webp", lossless=True)
sheet("RGB").save("webp/lossy.webp", quality=80)
sheet("RGBA").save("webp/animation.webp", save_all=True, append_images=[sheet("RGB")], lossless=True)
