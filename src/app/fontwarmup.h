#pragma once

namespace lumarquill
{
// Opens the font files a card's Chinese and Latin text is drawn with, regular and bold, on the UI thread (where
// they are kept), before the window's first frame. Opening the Chinese font file takes 10-20 ms in one piece;
// done later, the window stood still that long while the library came in.
void warmUpFonts();
}
