/*
 * Plots one tag's signal strength and distance over time in a window of its own. trendWindowOpen
 * creates a Trend and passes it to the window, whose procedure stores it, samples at once and then
 * on each timer tick. Sampling updates the samples and the text lines and invalidates the window;
 * painting only reads them. openTrends lists the live windows, so that a tag and substation pair
 * gets a single one. From WM_CREATE on the Trend belongs to its window, and WM_NCDESTROY frees it.
 */
#include "trendWindow_win32.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gbkDraw_win32.h"
#include "guiBasics_win32.h"
#include "resourceIds.h"
#include "shell_win32.h"
#include "tagRegistry.h"
#include "tagTrend.h"

namespace {

const char* const kClass = "HarlowenTagTrend";
const COLORREF kRssiColour = RGB(0, 90, 200);
const COLORREF kDistanceColour = RGB(0, 150, 60);
const COLORREF kOfflineColour = RGB(200, 0, 0);

struct Trend {
    HWND hwnd = nullptr;
    int32_t substation = 0;
    uint32_t tagId = 0;
    TagTrend samples;
    std::vector<std::string> figures;
};

// Pointers only, not owners: a window adds its Trend in WM_CREATE and takes it out in WM_NCDESTROY
// just before freeing it.
std::vector<Trend*> openTrends;

// Null before WM_CREATE and after WM_NCDESTROY. Pass trend windows alone, as another window's user
// data would be read as a Trend.
Trend* trendOf(HWND w) { return reinterpret_cast<Trend*>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

// Formats must use %ld, because the values arrive as long. A format with a single %ld leaves b
// unused, which snprintf allows.
std::string printed(const char* format, long a, long b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void updateFigures(Trend& t) {
    t.figures.clear();
    TagTrendFigures f{};
    const bool any = t.samples.figures(&f);
    if (!any || !f.online) t.figures.push_back("已离线");
    if (any) {
        t.figures.push_back(printed("当前：%ld dB / %ld cm", f.currentRssi, f.currentCm));
        t.figures.push_back(printed("最强：%ld dB", f.strongest));
        t.figures.push_back(printed("最弱：%ld dB", f.weakest));
    }
    const TagTime& h = t.samples.lastHeard();
    if (h.year != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "最后收到：%04d-%02d-%02d %02d:%02d:%02d", h.year, h.month,
                      h.day, h.hour, h.minute, h.second);
        t.figures.push_back(text);
    }
}

// One look at the registry: this tag's record alone, never the whole table.
void sample(Trend& t) {
    TagRow row;
    const bool found = tagRegistryFind(t.tagId, t.substation, &row);
    // A tag the registry does not have is handed on as null, not skipped, so each look makes one
    // add.
    t.samples.add(found ? &row : nullptr);
    updateFigures(t);
    InvalidateRect(t.hwnd, nullptr, FALSE);
}

void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// The chart: RSSI against the left scale (-100 .. 0 dB), distance against the
// right one (0 .. a round number at or above the farthest held, at least
// 10 m, in round steps), the newest second at the right edge; offline
// seconds leave gaps.
void drawChart(HDC dc, const RECT& box, const Trend& t) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    HPEN grid = CreatePen(PS_SOLID, 1, RGB(225, 225, 225));
    HGDIOBJ oldPen = SelectObject(dc, grid);
    for (int i = 0; i <= 4; ++i)
        line(dc, box.left, box.top + h * i / 4, box.right, box.top + h * i / 4);
    for (int s = 0; s <= TAG_TREND_SAMPLES; s += 30) {
        const int x = box.left + w * s / TAG_TREND_SAMPLES;
        line(dc, x, box.top, x, box.bottom);
    }
    SelectObject(dc, oldPen);
    DeleteObject(grid);

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kRssiColour);
    for (int i = 0; i <= 4; ++i) {
        // Runs down from 0 at the top: i = 2 gives -50 at half height, in line with yOfRssi.
        const std::string label = printed("%ld", -25L * i);
        gbkTextOut(dc, box.left - guiScaled(28), box.top + h * i / 4 - guiScaled(7), label);
    }
    TagTrendFigures f{};
    const TagTrendScale scale =
        tagTrendScale(t.samples.figures(&f) ? std::max<int32_t>(f.farthestCm, 1000) : 1000, 4);
    const int32_t farthest = int32_t(scale.top);
    SetTextColor(dc, kDistanceColour);
    for (int64_t v = 0; v <= scale.top; v += scale.step) {
        const int y = box.bottom - int(int64_t(h) * v / scale.top);
        gbkTextOut(dc, box.right + guiScaled(4), y - guiScaled(7), printed("%ld", long(v)));
    }
    SetTextColor(dc, RGB(90, 90, 90));
    // Fixed texts at quarter widths, right only while TAG_TREND_SAMPLES is 120 at one sample a
    // second.
    const char* const axis[] = {"-120 s", "-90 s", "-60 s", "-30 s", "0"};
    for (int i = 0; i <= 4; ++i) {
        gbkTextOut(dc, box.left + w * i / 4 - guiScaled(12), box.bottom + guiScaled(4), axis[i]);
    }

    const int n = t.samples.size();
    // Counted back from the newest: i = n - 1 lies on the right edge, and a full set puts i = 0 on
    // the left one. With fewer samples the curve starts at the right and grows leftwards.
    auto xOf = [&](int i) { return box.right - w * (n - 1 - i) / (TAG_TREND_SAMPLES - 1); };
    // Stronger is higher: with h = 200, -60 dB lies 120 pixels below the top. Values above 0 or
    // under -100 stay on the edge of the box.
    auto yOfRssi = [&](int32_t rssi) {
        return box.top + h * std::clamp<int32_t>(-rssi, 0, 100) / 100;
    };
    // With h = 200 and farthest = 1000, 250 cm lies 50 pixels above the bottom. The product is
    // taken in 64 bits, as height times centimetres can pass the range of int.
    auto yOfCm = [&](int32_t cm) {
        return box.bottom - int(int64_t(h) * std::clamp<int32_t>(cm, 0, farthest) / farthest);
    };
    for (int series = 0; series < 2; ++series) {
        HPEN pen = CreatePen(PS_SOLID, guiScaled(2), series ? kDistanceColour : kRssiColour);
        oldPen = SelectObject(dc, pen);
        // Whether the pen stands at the previous sample. An offline one clears it, so the next
        // online sample starts a new stroke instead of bridging the gap.
        bool drawing = false;
        for (int i = 0; i < n; ++i) {
            const TagTrendSample& s = t.samples.at(i);
            if (!s.online) {
                drawing = false;
                continue;
            }
            const int y = series ? yOfCm(s.distanceCm) : yOfRssi(s.rssi);
            if (drawing) {
                LineTo(dc, xOf(i), y);
            } else {
                MoveToEx(dc, xOf(i), y, nullptr);
                // A lone second still shows as a dot.
                LineTo(dc, xOf(i) + 1, y);
                drawing = true;
            }
        }
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // Drawn whole into a bitmap first, then copied once: no flicker.
    HDC dc = CreateCompatibleDC(screen);
    // At least 1 by 1, since the client area of a minimized window is empty.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max<LONG>(client.right, 1),
                                            std::max<LONG>(client.bottom, 1));
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    const Trend& t = *trendOf(hwnd);
    // The margins leave room for labels: 40 on the left for dB and 28 below for the times. Of the
    // 230 on the right, the first 40 take the distance labels and the rest the column of figures.
    const int pad = guiScaled(12), right = guiScaled(230);
    RECT chart = {client.left + guiScaled(40), client.top + pad, client.right - right,
                  client.bottom - guiScaled(28)};
    if (chart.right > chart.left + 10 && chart.bottom > chart.top + 10) drawChart(dc, chart, t);

    int y = pad;
    const int x = client.right - right + guiScaled(40);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < t.figures.size(); ++i) {
        const bool offline = i == 0 && t.figures[0] == "已离线";
        SetTextColor(dc, offline ? kOfflineColour : RGB(0, 0, 0));
        gbkTextOut(dc, x, y, t.figures[i]);
        y += guiScaled(20);
    }
    y += guiScaled(10);
    SetTextColor(dc, kRssiColour);
    const char* const rssiKey = "— 信号 (dB)";
    gbkTextOut(dc, x, y, rssiKey);
    SetTextColor(dc, kDistanceColour);
    const char* const cmKey = "— 距离 (cm)";
    gbkTextOut(dc, x, y + guiScaled(20), cmKey);

    BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK trendProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            auto* t = static_cast<Trend*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
            // Runs inside CreateWindowExA, so the window has its first sample before it is shown.
            t->hwnd = hwnd;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(t));
            openTrends.push_back(t);
            sample(*t);
            SetTimer(hwnd, IDT_TREND_SAMPLE, 1000, nullptr);
            return 0;
        }
        case WM_TIMER:
            if (wParam == IDT_TREND_SAMPLE) sample(*trendOf(hwnd));
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                DestroyWindow(hwnd);
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case WM_PAINT:
            paint(hwnd);
            return 0;
        case WM_NCDESTROY: {
            // The last message a window gets, so the Trend can go here. Clearing the user data
            // afterwards makes trendOf give null.
            Trend* t = trendOf(hwnd);
            KillTimer(hwnd, IDT_TREND_SAMPLE);
            openTrends.erase(std::remove(openTrends.begin(), openTrends.end(), t),
                             openTrends.end());
            delete t;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            break;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void registerClass() {
    // Set only on success, so a failed registration is tried again at the next open.
    static bool done = false;
    if (done) return;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = trendProc;
    wc.hInstance = shellInstance();
    wc.hIcon = LoadIconA(shellInstance(), MAKEINTRESOURCEA(IDI_PROGRAM));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = kClass;
    done = RegisterClassExA(&wc) != 0;
}

}  // namespace

HWND trendWindowOpen(HWND owner, int32_t substation, uint32_t tagId) {
    if (HWND w = trendWindowOf(substation, tagId)) {
        ShowWindow(w, SW_SHOWNORMAL);
        SetForegroundWindow(w);
        return w;
    }
    registerClass();
    auto* t = new Trend;
    t->substation = substation;
    t->tagId = tagId;
    char title[96];
    std::snprintf(title, sizeof title, "信号趋势 - 标签 %lu（分站 %ld）",
                  static_cast<unsigned long>(tagId), static_cast<long>(substation));
    // Each window a little below and right of the last, so several show.
    const int step = guiScaled(24) * int(openTrends.size() % 8);
    HWND w = CreateWindowExA(0, kClass, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                             guiScaled(680), guiScaled(300), owner, nullptr, shellInstance(), t);
    if (!w) {
        delete t;
        return nullptr;
    }
    RECT r;
    // Without an owner the window's own rectangle is the base.
    GetWindowRect(owner ? owner : w, &r);
    SetWindowPos(w, nullptr, r.left + guiScaled(60) + step, r.top + guiScaled(80) + step, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    guiKeepInWorkArea(w);
    ShowWindow(w, SW_SHOWNORMAL);
    return w;
}

int trendWindowCount() { return int(openTrends.size()); }

// Both must match exactly; a negative substation is no wildcard here, unlike in tagTableMark.
HWND trendWindowOf(int32_t substation, uint32_t tagId) {
    for (const Trend* t : openTrends) {
        if (t->substation == substation && t->tagId == tagId) return t->hwnd;
    }
    return nullptr;
}

int trendWindowSamples(HWND w) {
    const Trend* t = trendOf(w);
    return t ? t->samples.size() : 0;
}

std::string trendWindowFigures(HWND w) {
    const Trend* t = trendOf(w);
    std::string s;
    if (!t) return s;
    for (const std::string& f : t->figures) s += (s.empty() ? "" : "\n") + f;
    return s;
}
