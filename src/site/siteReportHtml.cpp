/*
 * Builds one self-contained HTML page from a run's report and its verdict. siteReportHtml joins
 * pieces of markup made by the small functions above it, while plotData reduces the same report to
 * the JSON that SCRIPT draws from in the browser. The two meet in plotDiv: the markup holds empty
 * plot elements, and SCRIPT fills each by its kind and reader index. The readers of the report,
 * the verdict and the JSON are matched by position alone, so the verdict must come from this very
 * report. Recorded text passes esc on its way into markup, and textUtf8Escaped and siteScriptJson
 * into the plot data.
 */
#include "siteReportHtml.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "eventTime.h"
#include "textCode.h"

namespace {

using nlohmann::json;

// The class and id names are shared with the markup functions below and with SCRIPT, so renaming
// one here means renaming it there. The 520px of an empty plot is the width W that SCRIPT gives a
// drawn one, which keeps the plots aligned either way.
const char* const STYLE = R"(
body { font-family: "Noto Sans CJK SC", "Microsoft YaHei", "PingFang SC", sans-serif;
  margin: 24px; color: #222; background: #fff; }
h1 { font-size: 22px; margin: 0 0 8px; }
h2 { font-size: 18px; margin: 28px 0 8px; border-bottom: 1px solid #ccc; padding-bottom: 4px; }
h3 { font-size: 14px; margin: 10px 0 4px; color: #444; }
table { border-collapse: collapse; margin: 6px 0 12px; font-size: 13px; }
th, td { border: 1px solid #ccc; padding: 3px 8px; text-align: left; vertical-align: top; }
th { background: #f2f2f2; }
.pass { color: #1b5e20; font-weight: bold; }
.fail { color: #b71c1c; font-weight: bold; }
#verdict { font-size: 20px; padding: 8px 14px; display: inline-block; border-radius: 4px; margin: 8px 0; }
#verdict.pass { background: #e8f5e9; } #verdict.fail { background: #ffebee; }
.meta { color: #555; font-size: 13px; }
.plots { display: flex; flex-wrap: wrap; gap: 8px 24px; }
.plot svg { display: block; }
.plot .empty { color: #777; font-size: 13px; padding: 6px 0; width: 520px; }
.axis path, .axis line { fill: none; stroke: #888; shape-rendering: crispEdges; }
.axis text, .xlabel { font-size: 10px; fill: #444; }
.bg { fill: #fbe9e7; } .in { fill: #43a047; } .bar { fill: #1e88e5; } .drop { fill: #e53935; }
.none { color: #777; font-size: 13px; }
)";

// Draws every .plot from the page's data once the page is read, then marks
// each with the marks it drew; any script error is counted on <body>.
const char* const SCRIPT = R"(
(function () {
  var errors = 0;
  function fault(e) {
    errors++;
    document.body.setAttribute('data-errors', String(errors));
  }
  window.addEventListener('error', fault);
  var D = JSON.parse(document.getElementById('report-data').textContent);
  var W = 520, H = 150, M = {l: 48, r: 14, t: 10, b: 32};
  function frame(el, xd, yd, xlabel, height) {
    var h = height || H;
    var svg = d3.select(el).append('svg').attr('width', W).attr('height', h);
    var g = svg.append('g').attr('transform', 'translate(' + M.l + ',' + M.t + ')');
    var iw = W - M.l - M.r, ih = h - M.t - M.b;
    var x = d3.scale.linear().domain(xd).range([0, iw]);
    var y = yd ? d3.scale.linear().domain(yd).range([ih, 0]) : null;
    g.append('g').attr('class', 'axis').attr('transform', 'translate(0,' + ih + ')')
      .call(d3.svg.axis().scale(x).orient('bottom').ticks(6));
    if (y) g.append('g').attr('class', 'axis')
      .call(d3.svg.axis().scale(y).orient('left').ticks(4).tickFormat(d3.format('d')));
    svg.append('text').attr('class', 'xlabel').attr('x', W - M.r).attr('y', h - 2)
      .attr('text-anchor', 'end').text(xlabel);
    return {g: g, x: x, y: y, w: iw, h: ih};
  }
  function span(pts, lo, hi) {
    for (var i = 0; i < pts.length; i++) {
      lo = Math.min(lo, pts[i][0]);
      hi = Math.max(hi, pts[i][0] + 1);
    }
    return [lo, hi];
  }
  // Bars of [x, count] one unit of x wide.
  function bars(el, pts, xd, unit, xlabel, cls, what) {
    var ymax = d3.max(pts, function (p) { return p[1]; }) || 1;
    var f = frame(el, xd, [0, ymax], xlabel);
    var bw = Math.max(1, f.x(xd[0] + unit) - f.x(xd[0]) - 1);
    f.g.selectAll('rect.mark').data(pts).enter().append('rect').attr('class', 'mark ' + cls)
      .attr('x', function (p) { return f.x(p[0]); })
      .attr('y', function (p) { return f.y(p[1]); })
      .attr('width', bw)
      .attr('height', function (p) { return f.h - f.y(p[1]); })
      .append('title').text(function (p) { return what(p); });
  }
  var L = D.runMinutes;
  var draw = {
    timeline: function (el, r) {
      var f = frame(el, [0, L], null, '运行时间（分钟）', 80);
      f.g.append('rect').attr('class', 'bg').attr('width', f.w).attr('height', f.h);
      f.g.selectAll('rect.mark').data(r.sessions).enter().append('rect').attr('class', 'mark in')
        .attr('x', function (s) { return f.x(s[0]); })
        .attr('width', function (s) { return Math.max(1, f.x(s[1]) - f.x(s[0])); })
        .attr('height', f.h)
        .append('title').text(function (s) {
          return '登录 ' + s[3] + '，第 ' + s[0].toFixed(1) + ' 至 ' + s[1].toFixed(1) +
            ' 分钟' + (s[2] ? '，' + s[2] : '');
        });
    },
    tags: function (el, r) {
      bars(el, r.tags, span(r.tags, 0, L), 1, '运行时间（分钟）', 'bar',
           function (p) { return '第 ' + p[0] + ' 分钟：' + p[1] + ' 个标签'; });
    },
    rssi: function (el, r) {
      var xd = span(r.rssi, 0, -128);
      xd = [Math.min(xd[0], -100), Math.max(xd[0] + 8, r.rssi[r.rssi.length - 1][0] + 8)];
      bars(el, r.rssi, xd, 8, '信号强度（dB）', 'bar',
           function (p) { return p[0] + '..' + (p[0] + 7) + ' dB：' + p[1] + ' 次报告'; });
    },
    drops: function (el, r) {
      var n = r.drops.length, h = M.t + M.b + n * 20;
      var xmax = d3.max(r.drops, function (p) { return p[1]; }) || 1;
      var f = frame(el, [0, xmax], null, '丢弃的数据报', h);
      var g = f.g.selectAll('g.row').data(r.drops).enter().append('g')
        .attr('transform', function (p, i) { return 'translate(0,' + (i * 20 + 2) + ')'; });
      g.append('rect').attr('class', 'mark drop').attr('height', 15)
        .attr('width', function (p) { return Math.max(1, f.x(p[1])); })
        .append('title').text(function (p) { return p[0] + '：' + p[1]; });
      g.append('text').attr('x', 4).attr('y', 12).attr('font-size', 11)
        .text(function (p) { return p[0] + '  ' + p[1]; });
    },
    kernel: function (el, r) {
      bars(el, r.kernelDrops, span(r.kernelDrops, 0, L), 1, '运行时间（分钟）', 'drop',
           function (p) { return '第 ' + p[0] + ' 分钟：' + p[1]; });
    },
    online: function (el, r) {
      bars(el, r.online, span(r.online, 0, L), 1, '运行时间（分钟）', 'bar',
           function (p) { return '第 ' + p[0] + ' 分钟：' + p[1] + ' 台在线'; });
    }
  };
  var plots = document.querySelectorAll('.plot');
  for (var i = 0; i < plots.length; i++) {
    var el = plots[i], kind = el.getAttribute('data-plot'), at = el.getAttribute('data-reader');
    var src = at === null ? D : D.readers[+at];
    try {
      if (+el.getAttribute('data-expected') > 0) draw[kind](el, src);
    } catch (e) {
      fault(e);
      console.error('plot ' + kind + ': ' + e);
    }
    var n = el.querySelectorAll('.mark').length;
    el.setAttribute('data-points', String(n));
    if (n === 0) {
      var p = document.createElement('div');
      p.className = 'empty';
      p.textContent = el.getAttribute('data-empty');
      el.appendChild(p);
    }
  }
  document.body.setAttribute('data-errors', String(errors));
  document.body.setAttribute('data-ready', '1');
})();
)";

// Defined at the end, outside the anonymous namespace; the short name keeps the long
// concatenations below readable.
std::string esc(const std::string& s) { return siteHtmlEscaped(s); }

// Fixed-point text: num(99.5, 2) gives 99.50. snprintf cuts anything longer than 63 characters
// instead of overrunning the buffer.
std::string num(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// A recorded time as the computer making the report shows it, with its offset.
std::string timeText(int64_t ms) {
    // The factor 1000 turns milliseconds into microseconds. The offset is asked for at the
    // recorded moment, not for now, so a record from the other side of a clock change keeps its
    // own offset.
    const std::string iso = eventIsoTime(ms * 1000, eventUtcOffsetAt(ms * 1000));
    // "2026-12-18T09:00:00.000+08:00": the date, the second and the offset.
    if (iso.size() < 23) return iso;
    // Characters 0-9 are the date, 11-18 the time to the second, and from 23 on the offset; the T
    // and the milliseconds fall out. The example above becomes 2026-12-18 09:00:00 +08:00. Text
    // too short for these positions was returned whole, since substr throws on a start past the
    // end.
    return iso.substr(0, 10) + " " + iso.substr(11, 8) + " " + iso.substr(23);
}

// The one wording of a result, shared by the page's conclusion, the table cells and the reader
// headings.
const char* verdictWord(bool passed) { return passed ? "通过" : "不通过"; }

// The class picks the colour in STYLE, the word carries the result without it.
std::string verdictCell(bool passed) {
    return std::string("<td class=\"") + (passed ? "pass" : "fail") + "\">" + verdictWord(passed) +
           "</td>";
}

// Starts with a space because callers append it straight after another attribute's closing quote.
// Neither STYLE nor SCRIPT uses data-passed; it gives the result in a form that does not depend on
// the Chinese wording.
std::string passedAttr(bool passed) {
    return std::string(" data-passed=\"") + (passed ? "true" : "false") + "\"";
}

// The session reasons the site run writes, as the report names them.
std::string reasonText(const std::string& reason) {
    // The comparisons are exact, and a reason not listed comes back as recorded. The result may
    // therefore hold any recorded text, and callers escape it for the place they put it.
    if (reason == "time-out") return "超时";
    if (reason == "logged in again") return "重新登录";
    if (reason == "run ended") return "运行结束";
    if (reason == "programEnd") return "程序结束";
    return reason;
}

// Codes 0 to 3 have their own wording; any other is shown as a fault with its number, so 7 is
// still told apart from 8.
std::string stateText(int state) {
    switch (state) {
        case 0:
            return "正常";
        case 1:
            return "天线未连接";
        case 2:
            return "无此分站";
        case 3:
            return "正常但拥堵";
        default:
            return "故障（" + std::to_string(state) + "）";
    }
}

// An empty element that SCRIPT fills. kind must be a key of SCRIPT's draw table. A negative reader
// leaves data-reader out, and the plot then reads the page-wide data instead of one reader's.
// expected is the number of marks to be drawn: at 0 SCRIPT skips drawing and shows the text in
// empty. kind and empty are written unescaped, so pass literals only.
std::string plotDiv(const char* kind, int reader, size_t expected, const char* empty) {
    std::string s = std::string("<div class=\"plot\" data-plot=\"") + kind + "\"";
    if (reader >= 0) s += " data-reader=\"" + std::to_string(reader) + "\"";
    return s + " data-expected=\"" + std::to_string(expected) + "\" data-empty=\"" + empty +
           "\"></div>";
}

// Keeps the fraction: 90000 ms after the start is 1.5. minuteIndex is the whole-minute
// counterpart.
double minutesFrom(int64_t startMs, int64_t ms) { return double(ms - startMs) / 60000.0; }

// Minute offset from the run's start of a recorded minute (Unix seconds).
int64_t minuteIndex(int64_t startMs, int64_t minute) {
    // Division in C++ rounds toward zero, so negative offsets are rounded down by hand. With a
    // start at 09:00:30, minute 09:01:00 is 30000 ms later and gives 0, while minute 09:00:00 is
    // 30000 ms earlier and gives -(89999 / 60000) = -1. Plain division would put both at 0, one
    // bar over the other.
    const int64_t d = minute * 1000 - startMs;
    return d >= 0 ? d / 60000 : -((-d + 59999) / 60000);
}

// What the page's script draws, per reader in the report's order.
json plotData(const SiteReport& r) {
    // The keys set here are the ones SCRIPT reads by name, and the small arrays are read by
    // position, so both sides change together.
    json d;
    // Held at or after the start, because it serves as the upper bound of the clamps below and
    // sizes the online vector.
    const int64_t end = std::max(r.endedMs, r.startedMs);
    // At least one minute, so that the time axis has a width even for a run that ended at once.
    d["runMinutes"] = std::max(1.0, minutesFrom(r.startedMs, end));
    json readers = json::array();
    // One slot for each minute begun, at least one: a run of 90000 ms gives (90000 + 59999) /
    // 60000 = 2.
    std::vector<int64_t> online(size_t(std::max<int64_t>(1, (end - r.startedMs + 59999) / 60000)),
                                0);
    // Keeps the report's order, since data-reader in the markup is an index into this array.
    for (const SiteReportReader& rd : r.readers) {
        json sessions = json::array(), tags = json::array(), rssi = json::array(),
             drops = json::array();
        // One flag per minute for this reader. Adding to online directly would count a reader
        // twice when it logs out and in again within a minute.
        std::vector<bool> in(online.size(), false);
        for (const SiteSession& s : rd.sessions) {
            const int64_t from = std::clamp(s.inMs, r.startedMs, end);
            // A negative outMs is a session still open, drawn up to the end of the run. Using from
            // as the lower bound gives a session whose recorded end precedes its start zero width
            // rather than a negative one.
            const int64_t to = std::clamp(s.outMs < 0 ? end : s.outMs, from, end);
            sessions.push_back({minutesFrom(r.startedMs, from), minutesFrom(r.startedMs, to),
                                textUtf8Escaped(reasonText(s.reason)), textUtf8Escaped(s.address)});
            // Marks every minute the session touches, both ends included. A session from 30 s to
            // 60 s marks minutes 0 and 1, as minute 1 starts exactly at its end. The size check
            // matters when the run is a whole number of minutes long: a session open to the end
            // would otherwise reach one slot past the last.
            for (int64_t m = (from - r.startedMs) / 60000;
                 m < int64_t(in.size()) && r.startedMs + m * 60000 <= to; ++m)
                in[size_t(m)] = true;
        }
        // Each reader adds at most one to a minute, so a slot can't exceed the number of readers.
        for (size_t m = 0; m < in.size(); ++m) online[m] += in[m] ? 1 : 0;
        // These minutes are Unix seconds and become offsets from the start; the first may be -1
        // when the run began inside a minute. SCRIPT widens its axis to fit.
        for (const auto& [minute, n] : rd.tagsPerMinute)
            tags.push_back({minuteIndex(r.startedMs, minute), n});
        // Only bins with reports are sent, each under its lowest dB: bin 10 goes out as -128 + 80
        // = -48 and covers -48 to -41. The ascending order matters, as SCRIPT takes the last entry
        // for the right edge of the axis.
        for (int b = 0; b < SITE_RSSI_BINS; ++b)
            if (rd.rssiHistogram[size_t(b)] > 0)
                rssi.push_back({-128 + b * SITE_RSSI_BIN_DB, rd.rssiHistogram[size_t(b)]});
        for (const auto& [reason, n] : rd.dropsByReason)
            drops.push_back({textUtf8Escaped(reason), n});
        // The inner pairs start with a string, which makes the JSON library build an object here
        // and not an array of arrays.
        readers.push_back(
            {{"sessions", sessions}, {"tags", tags}, {"rssi", rssi}, {"drops", drops}});
    }
    d["readers"] = readers;
    json on = json::array();
    // Minutes with nobody online are sent too, as zeros, so the number of entries is the length of
    // the run in minutes.
    for (size_t m = 0; m < online.size(); ++m) on.push_back({int64_t(m), online[m]});
    d["online"] = on;
    json kernel = json::array();
    for (const SiteKernelDropMinute& k : r.kernelDrops)
        kernel.push_back({minuteIndex(r.startedMs, k.minute), k.count});
    d["kernelDrops"] = kernel;
    return d;
}

// One row per criterion in the verdict's order, with the limits taken from the site file kept in
// the record, not from a current one.
std::string criteriaTable(const SiteReport& r, const SiteVerdict& v) {
    const SiteCriteria& c = r.site.criteria;
    std::string s =
        "<table id=\"criteria\"><tr><th>验收标准</th><th>结果</th><th>未达标的读卡器</th></tr>\n";
    for (const SiteCriterionVerdict& cv : v.criteria) {
        // Stays empty for a criterion without a case below: its row would still show a result but
        // not what was judged. A new criterion needs its wording here.
        std::string what;
        switch (cv.criterion) {
            case SiteCriterion::AllLoggedIn:
                what = "站点的每台读卡器都登录过";
                break;
            case SiteCriterion::Uptime:
                what = "每台读卡器登录的时间不少于运行时间的 " + num(c.minUptimePercent, 2) + "%";
                break;
            case SiteCriterion::NoUnplannedLogout:
                what = "除运行结束外，没有读卡器退出登录";
                break;
            case SiteCriterion::ExpectedTags:
                what = "每个指定的标签都被指定的读卡器以不低于指定的信号强度收到";
                break;
            case SiteCriterion::Drops:
                what = "每台读卡器每分钟丢弃的数据报不超过 " + num(c.maxDropsPerMinute, 0) + " 个";
                break;
        }
        std::string failing;
        // Names are escaped one at a time and the separator goes before all but the first.
        for (const std::string& f : cv.failing) failing += (failing.empty() ? "" : "、") + esc(f);
        s += std::string("<tr class=\"criterion\" data-criterion=\"") +
             siteCriterionId(cv.criterion) + "\"" + passedAttr(cv.passed) + "><td>" + what +
             "</td>" + verdictCell(cv.passed) + "<td>" + failing + "</td></tr>\n";
    }
    return s + "</table>\n";
}

// One row per expected pair of tag and reader, so a tag expected at two readers has two rows.
// bestRssi is shown only when heard is set; otherwise the cell says that nothing was received.
std::string tagsTable(const SiteVerdict& v) {
    if (v.tags.empty()) return "<p class=\"none\">站点文件没有指定标签。</p>\n";
    std::string s =
        "<table id=\"expected-tags\"><tr><th>标签</th><th>读卡器</th><th>最低信号强度"
        "</th><th>收到的最强信号</th><th>结果</th></tr>\n";
    for (const SiteTagVerdict& t : v.tags)
        s += "<tr class=\"expected-tag\" data-tag=\"" + std::to_string(t.expected.tag) +
             "\" data-reader=\"" + esc(t.expected.reader) + "\"" + passedAttr(t.passed) + "><td>" +
             std::to_string(t.expected.tag) + "</td><td>" + esc(t.expected.reader) + "</td><td>" +
             std::to_string(t.expected.minRssi) + " dB</td><td>" +
             (t.heard ? std::to_string(t.bestRssi) + " dB" : std::string("没有收到")) + "</td>" +
             verdictCell(t.passed) + "</tr>\n";
    return s + "</table>\n";
}

// nameHead: the heading of the notes' name column.
std::string notesTable(const std::vector<SiteReportNote>& notes, const char* nameHead,
                       const char* id, const char* none) {
    // The id is present in both forms, so the place can be found whether or not there are notes.
    // nameHead, id and none are written unescaped and must be literals; the name and address of a
    // note are recorded text and are escaped.
    if (notes.empty()) return std::string("<p class=\"none\" id=\"") + id + "\">" + none + "</p>\n";
    std::string s = std::string("<table id=\"") + id + "\"><tr><th>" + nameHead +
                    "</th><th>地址</th><th>时间</th></tr>\n";
    for (const SiteReportNote& n : notes)
        s += "<tr class=\"note\"><td>" + esc(n.name) + "</td><td>" + esc(n.address) + "</td><td>" +
             timeText(n.timeMs) + "</td></tr>\n";
    return s + "</table>\n";
}

std::string otherDropsTable(const SiteReport& r) {
    // With nothing to show, the heading is left out as well, unlike the note tables, which say
    // that there is none.
    if (r.otherDrops.empty()) return {};
    std::map<std::pair<std::string, std::string>, int64_t> byAddress;
    // Adds up the minutes for each address and reason: 3 datagrams in one minute and 4 in the next
    // make a single row of 7. The map also sorts the rows by address, then reason.
    for (const SiteDropMinute& d : r.otherDrops) byAddress[{d.address, d.reason}] += d.count;
    std::string s =
        "<h3>不属于站点读卡器的丢弃（不计入验收）</h3>\n<table id=\"other-drops\"><tr>"
        "<th>地址</th><th>原因</th><th>数据报</th></tr>\n";
    for (const auto& [k, n] : byAddress)
        s += "<tr><td>" + esc(k.first) + "</td><td>" + esc(k.second) + "</td><td>" +
             std::to_string(n) + "</td></tr>\n";
    return s + "</table>\n";
}

// Each name links to the section that readerSection writes for the same index. Using the index
// keeps the anchor valid whatever characters a name holds.
std::string readersTable(const SiteReport& r, const SiteVerdict& v) {
    std::string s =
        "<table id=\"readers\"><tr><th>位置</th><th>名称</th><th>结果</th><th>登录次数"
        "</th><th>在线</th><th>非正常退出</th><th>每分钟最多丢弃</th></tr>\n";
    for (size_t i = 0; i < r.readers.size(); ++i) {
        const SiteReportReader& rd = r.readers[i];
        // Indexed without a check: the verdict must hold a reader for each one in the report, in
        // the same order.
        const SiteReaderVerdict& rv = v.readers[i];
        s += "<tr class=\"reader-row\" data-reader=\"" + esc(rd.name) + "\"" +
             passedAttr(rv.passed) + "><td>" + esc(rd.label) + "</td><td><a href=\"#reader-" +
             std::to_string(i) + "\">" + esc(rd.name) + "</a></td>" + verdictCell(rv.passed) +
             "<td>" + std::to_string(rd.sessions.size()) + "</td><td>" + num(rv.uptimePercent, 2) +
             "%</td><td>" + std::to_string(rv.unplannedLogouts.size()) + "</td><td>" +
             std::to_string(rv.worstDropsPerMinute) + "</td></tr>\n";
    }
    return s + "</table>\n";
}

std::string substationTable(const SiteReport& r, const SiteReportReader& rd) {
    if (!r.substationsRecorded || rd.substationStates.empty())
        return "<p class=\"none\">没有记录分站状态。</p>\n";
    std::string rows;
    for (const auto& [sub, states] : rd.substationStates) {
        // A substation that was only ever "no such substation" is not behind this reader.
        if (states.size() == 1 && states.begin()->first == 2) continue;
        // The states seen with their counts, by ascending code: five times state 0 and twice state
        // 1 read as normal 5 times, antenna not connected 2 times.
        std::string seen;
        for (const auto& [state, n] : states)
            seen += (seen.empty() ? "" : "；") + stateText(state) + " " + std::to_string(n) + " 次";
        rows += "<tr><td>" + std::to_string(sub) + "</td><td>" + seen + "</td></tr>\n";
    }
    // Reached when every substation was skipped above, so that no table with only a heading is
    // written.
    if (rows.empty()) return "<p class=\"none\">没有分站报告过状态。</p>\n";
    return "<table class=\"substations\"><tr><th>分站</th><th>见到的状态</th></tr>\n" + rows +
           "</table>\n";
}

std::string logoutsList(const SiteReportReader& rd) {
    std::string s;
    for (const SiteSession& x : rd.sessions) {
        // A session still open has no logout to list.
        if (x.outMs < 0) continue;
        // Judged on the reason as recorded; the translated text from reasonText is for display
        // only.
        const bool planned = siteLogoutByEngineer(x.reason);
        s += std::string("<tr class=\"logout\" data-planned=\"") + (planned ? "true" : "false") +
             "\"><td>" + timeText(x.outMs) + "</td><td>" + esc(reasonText(x.reason)) + "</td><td>" +
             esc(x.address) + "</td><td class=\"" +
             (planned ? "pass\">运行结束，不计" : "fail\">计入") + "</td></tr>\n";
    }
    if (s.empty()) return "<p class=\"none\">运行中没有退出登录。</p>\n";
    return "<table class=\"logouts\"><tr><th>退出时间</th><th>原因</th><th>地址</th><th>验收"
           "</th></tr>\n" +
           s + "</table>\n";
}

// i indexes the report, the verdict and the plot data alike, and also forms the id that
// readersTable links to.
std::string readerSection(const SiteReport& r, const SiteVerdict& v, size_t i) {
    const SiteReportReader& rd = r.readers[i];
    const SiteReaderVerdict& rv = v.readers[i];
    const int at = int(i);
    // The number of different reasons, not of datagrams, because the plot draws one bar for each
    // reason. The other plots likewise pass their number of sessions, minutes or filled bins,
    // which should equal the data-points SCRIPT writes after drawing.
    size_t drops = rd.dropsByReason.size();
    return "<section class=\"reader\" id=\"reader-" + std::to_string(i) + "\" data-reader=\"" +
           esc(rd.name) + "\"" + passedAttr(rv.passed) + ">\n<h2>" + esc(rd.label) + "（" +
           esc(rd.name) + "）<span class=\"" + (rv.passed ? "pass" : "fail") + "\"> " +
           verdictWord(rv.passed) + "</span></h2>\n<p class=\"meta\">登录 " +
           std::to_string(rd.sessions.size()) + " 次，在线 " + num(rv.uptimePercent, 2) +
           "%，报告 " + std::to_string(rd.reports) + " 次，每分钟最多丢弃 " +
           std::to_string(rv.worstDropsPerMinute) + " 个数据报</p>\n<div class=\"plots\">\n" +
           "<div><h3>链路（绿色：已登录）</h3>" +
           plotDiv("timeline", at, rd.sessions.size(), "从未登录") + "</div>\n" +
           "<div><h3>每分钟收到的标签</h3>" +
           plotDiv("tags", at, rd.tagsPerMinute.size(), "没有收到标签") + "</div>\n" +
           "<div><h3>信号强度分布</h3>" +
           plotDiv("rssi", at,
                   size_t(std::count_if(rd.rssiHistogram.begin(), rd.rssiHistogram.end(),
                                        [](int64_t n) { return n > 0; })),
                   "没有收到报告") +
           "</div>\n" + "<div><h3>丢弃的原因</h3>" + plotDiv("drops", at, drops, "没有丢弃") +
           "</div>\n</div>\n<h3>分站状态</h3>\n" + substationTable(r, rd) + "<h3>退出登录</h3>\n" +
           logoutsList(rd) + "</section>\n";
}

}  // namespace

std::string siteHtmlEscaped(const std::string& text) {
    // Bytes that are no UTF-8 are replaced first. The loop can then go byte by byte, since the
    // bytes of a multi-byte UTF-8 character are all 128 or above and can't be mistaken for one of
    // the five characters. Building a new string in one pass also keeps the ampersand of an entity
    // from being escaped again.
    const std::string utf8 = textUtf8Escaped(text);
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Replaces the characters without looking at the structure. That is right for valid JSON only,
// where these three can occur nowhere but inside strings.
std::string siteScriptJson(const std::string& jsonText) {
    std::string out;
    out.reserve(jsonText.size());
    for (char c : jsonText) {
        switch (c) {
            case '<':
                out += "\\u003c";
                break;
            case '>':
                out += "\\u003e";
                break;
            case '&':
                out += "\\u0026";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string siteScriptSafe(const std::string& source) {
    // Tells whether word stands at position i, ignoring the source's case, so word must be lower
    // case. Running past the end is no match. The cast is needed because tolower is undefined for
    // negative char values, which bytes of non-ASCII text can be.
    auto at = [&](size_t i, const char* word) {
        for (size_t k = 0; word[k]; ++k)
            if (i + k >= source.size() ||
                std::tolower(static_cast<unsigned char>(source[i + k])) != word[k])
                return false;
        return true;
    };
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        out += source[i];
        // "<\/" and "<\!" read the same in a script's strings and patterns.
        if (source[i] == '<' && (at(i, "</script") || at(i, "<!--"))) out += '\\';
    }
    return out;
}

std::string siteReportHtml(const SiteReport& r, const SiteVerdict& v,
                           const std::string& verdictJson, const std::string& plotLibrary) {
    const std::string site = esc(r.site.name);
    const json data = plotData(r);
    std::string h;
    // Only an estimate to save reallocations; the string grows past it if needed.
    h.reserve(plotLibrary.size() + 4096 + r.readers.size() * 4096);
    // The policy refuses everything the page does not carry itself, except data: images. Styles
    // and scripts are inline, so unsafe-inline is required for the page to work at all, and a
    // script or font added by address would not load.
    h += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n<title>" +
         site + " 验收报告</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n";
    // For a run that was killed, endedMs is the last time recorded, so the wording changes and the
    // duration covers only what the record holds.
    h += "<h1>站点验收报告：" + site + "</h1>\n<p class=\"meta\">第 " + std::to_string(r.run) +
         " 次运行（记录中共 " + std::to_string(r.runs.size()) + " 次）；开始 " +
         timeText(r.startedMs) + "；" +
         (r.ended ? "结束 " + timeText(r.endedMs) : "运行被中断，记录止于 " + timeText(r.endedMs)) +
         "；时长 " + num(minutesFrom(r.startedMs, r.endedMs), 1) + " 分钟；读卡器 " +
         std::to_string(r.readers.size()) + " 台</p>\n";
    h += std::string("<div id=\"verdict\" class=\"") + (v.passed ? "pass" : "fail") + "\"" +
         passedAttr(v.passed) + ">验收结论：" + verdictWord(v.passed) + "</div>\n";
    h += "<h2>验收标准</h2>\n" + criteriaTable(r, v);
    h += "<h2>指定的标签</h2>\n" + tagsTable(v);
    h += "<h2>读卡器</h2>\n" + readersTable(r, v);
    // These two plots pass -1 and so read the page-wide online and kernelDrops. The lookup in a
    // const json needs the key to exist, which plotData ensures. With no readers, online would be
    // all zeros, so 0 is passed to show the text instead.
    h += "<h2>整个站点</h2>\n<div class=\"plots\">\n<div><h3>每分钟在线的读卡器</h3>" +
         plotDiv("online", -1, r.readers.empty() ? 0 : data["online"].size(), "没有读卡器") +
         "</div>\n<div><h3>系统丢弃的报告（接收缓冲区已满）</h3>" +
         plotDiv("kernel", -1, r.kernelDrops.size(),
                 r.kernelDropsRecorded ? "没有" : "这份记录没有这项统计") +
         "</div>\n</div>\n";
    h += "<h3>听到的、不在站点里的名称</h3>\n" +
         notesTable(r.unknownReaders, "名称", "unknown-readers", "没有。");
    h += "<h3>因登录屡次失败而放慢的地址</h3>\n" +
         notesTable(r.slowedDown, "读卡器", "slowed-down", "没有。");
    h += otherDropsTable(r);
    for (size_t i = 0; i < r.readers.size(); ++i) h += readerSection(r, v, i);
    // Inline scripts run as the parser reaches them, so the order is fixed: SCRIPT comes last,
    // after the plot elements, the data block it parses and the library that defines d3. The
    // verdict block is not read by SCRIPT. Dumping with replace substitutes any invalid UTF-8
    // where the default would throw.
    h += "<script type=\"application/json\" id=\"report-data\">" +
         siteScriptJson(data.dump(-1, ' ', false, json::error_handler_t::replace)) +
         "</script>\n<script type=\"application/json\" id=\"verdict-data\">" +
         siteScriptJson(verdictJson) + "</script>\n<script>\n" + siteScriptSafe(plotLibrary) +
         "\n</script>\n<script>" + SCRIPT + "</script>\n</body>\n</html>\n";
    return h;
}
