#include "app/app_drawing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/kw_graphics.h"
#include "ui/core/kw_settings_colors.h"

void DrawBeveledFrame(KW_Graphics* g, const KW_Rect& r, bool raised)
{
    g->SetColor(gColors.WidgetOutline);
    g->FrameRect(r);
    g->SetColor(raised ? gColors.WidgetShadow : gColors.WidgetHighlight);
    g->DrawHLine(r.left + 1, r.right - 1, r.bottom - 1);
    g->DrawVLine(r.top + 1, r.bottom - 1, r.right - 1);
    g->SetColor(raised ? gColors.WidgetHighlight : gColors.WidgetShadow);
    g->DrawHLine(r.left + 1, r.right - 1, r.top + 1);
    g->DrawVLine(r.top + 1, r.bottom - 1, r.left + 1);
}

PixelCanvas::PixelCanvas(int width, int height)
{
    if (fImage.Allocate(width, height, 32) != 0)
        return;
    for (int y = 0; y < height; y++)
        std::memset(fImage.Bits() + y * fImage.BytesPerRow(), 0, static_cast<size_t>(width) * 4);
}

void PixelCanvas::Pixel(int x, int y, PixelRgba c)
{
    if (x < 0 || y < 0 || x >= fImage.Width() || y >= fImage.Height())
        return;
    uint8_t* p = fImage.Bits() + y * fImage.BytesPerRow() + x * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void PixelCanvas::Fill(int left, int top, int right, int bottom, PixelRgba c)
{
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++)
            Pixel(x, y, c);
}

void PixelCanvas::Frame(int left, int top, int right, int bottom, PixelRgba c)
{
    for (int x = left; x <= right; x++) {
        Pixel(x, top, c);
        Pixel(x, bottom, c);
    }
    for (int y = top; y <= bottom; y++) {
        Pixel(left, y, c);
        Pixel(right, y, c);
    }
}

void PixelCanvas::Ellipse(int left, int top, int right, int bottom, PixelRgba fill, PixelRgba outline)
{
    const float cx = (left + right) / 2.0f;
    const float cy = (top + bottom) / 2.0f;
    const float rx = (right - left + 1) / 2.0f;
    const float ry = (bottom - top + 1) / 2.0f;
    for (int y = top; y <= bottom; y++) {
        for (int x = left; x <= right; x++) {
            const float dx = (x + 0.5f - cx - 0.5f) / rx;
            const float dy = (y + 0.5f - cy - 0.5f) / ry;
            const float d = dx * dx + dy * dy;
            if (d <= 1.0f)
                Pixel(x, y, d > 0.6f ? outline : fill);
        }
    }
}

void PixelCanvas::Line(int x0, int y0, int x1, int y1, PixelRgba c)
{
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; i++) {
        const float t = steps == 0 ? 0.0f : static_cast<float>(i) / steps;
        Pixel(x0 + static_cast<int>((x1 - x0) * t + 0.5f), y0 + static_cast<int>((y1 - y0) * t + 0.5f), c);
    }
}
