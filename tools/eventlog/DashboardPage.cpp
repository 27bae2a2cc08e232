/*
 * Builds the dashboard as one HTML string. DashboardPage writes the head with inline styles and a
 * meta line, then appends the filter form and four sections, each made by a helper from one part
 * of the EventSummary. Funnel and Days draw SVG charts, and Failures and Versions draw tables.
 * Grouped and Percent format the numbers that every section shows.
 */
#include "tools/eventlog/DashboardPage.h"

#include <algorithm>
#include <cstdio>

#include "tools/eventlog/TextEscape.h"

namespace {

// Fonts of the machine only: Chinese and Latin from one family where one is installed.
const char kFonts[] = "'WenQuanYi Micro Hei','Noto Sans CJK SC','Source Han Sans SC','Microsoft YaHei',sans-serif";

// Gives part as a share of whole with one decimal, e.g. 400 of 1000 gives "40.0%". A whole of zero
// or less gives a dash instead of dividing by zero.
std::string Percent(long long part, long long whole) {
  if (whole <= 0) return "–";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

// Puts a comma before each group of three digits counted from the right, so 1234567 becomes
// "1,234,567". The check on the previous character keeps a comma from following a minus sign, so
// -123 stays "-123" rather than "-,123".
std::string Grouped(long long value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') out += ',';
    out += digits[i];
  }
  return out;
}

// Draws one horizontal bar per step, scaled so the step with the most devices spans barMax pixels;
// the SVG grows by one row per step.
std::string Funnel(const std::vector<FunnelStep>& steps) {
  const int width = 900, row = 46, labelWidth = 260, barMax = 440;
  // The first step is the base of every percentage after it. With no steps it is 0, and Percent
  // prints a dash.
  const long long first = steps.empty() ? 0 : steps.front().devices;
  // Starting at 1 keeps the division below defined when every step has zero devices.
  long long top = 1;
  for (const FunnelStep& s : steps) top = std::max(top, s.devices);
  std::string svg = "<svg class=\"chart\" id=\"funnel\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(row * static_cast<int>(steps.size()) + 10) +
                    "\" role=\"img\" aria-label=\"install funnel\">";
  for (size_t i = 0; i < steps.size(); ++i) {
    const FunnelStep& s = steps[i];
    const int y = static_cast<int>(i) * row + 5;
    // Bar length in pixels: 400 devices against a top of 1000 gives 440*400/1000 = 176.
    const int bar =
        static_cast<int>(static_cast<double>(barMax) * static_cast<double>(s.devices) / static_cast<double>(top));
    svg += "<text x=\"0\" y=\"" + std::to_string(y + 26) + "\" class=\"label\">" + EscapeHtml(s.label) + "</text>";
    // A bar is at least one pixel wide, so a step with zero devices still shows where it starts;
    // the value text is placed just after it.
    svg += "<rect x=\"" + std::to_string(labelWidth) + "\" y=\"" + std::to_string(y + 6) + "\" width=\"" +
           std::to_string(std::max(bar, 1)) + "\" height=\"30\" rx=\"3\" fill=\"#2f7ed8\"/>";
    std::string note = Grouped(s.devices) + "  " + Percent(s.devices, first);
    // From the second step on, the note also gives the share kept from the step just before, so
    // each drop between steps reads directly.
    if (i > 0) note += "  (← " + Percent(s.devices, steps[i - 1].devices) + ")";
    svg += "<text x=\"" + std::to_string(labelWidth + std::max(bar, 1) + 8) + "\" y=\"" + std::to_string(y + 26) +
           "\" class=\"value\" data-step=\"" + EscapeHtml(s.key) + "\" data-devices=\"" + std::to_string(s.devices) +
           "\">" + EscapeHtml(note) + "</text>";
  }
  return svg + "</svg>";
}

std::string Days(const std::vector<DayCount>& all) {
  // At most a year of bars; a longer range shows its newest days.
  const size_t shown = std::min<size_t>(all.size(), 366);
  // Copies the last shown entries; since the days arrive oldest first, these are the newest.
  const std::vector<DayCount> days(all.end() - static_cast<long>(shown), all.end());
  const int width = 900, height = 200, left = 60, bottom = 24;
  long long top = 1;
  for (const DayCount& d : days) top = std::max(top, d.events);
  std::string svg = "<svg class=\"chart\" id=\"days\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height + bottom) + "\" role=\"img\" aria-label=\"events per day\">";
  svg += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(height) + "\" x2=\"" +
         std::to_string(width) + "\" y2=\"" + std::to_string(height) + "\" stroke=\"#888\"/>";
  svg += "<text x=\"0\" y=\"14\" class=\"axis\">" + Grouped(top) + "</text>";
  svg += "<text x=\"0\" y=\"" + std::to_string(height) + "\" class=\"axis\">0</text>";
  // With no days only the axis and a notice are drawn. Returning here also keeps days.front() and
  // days.back() below from running on an empty vector.
  if (days.empty())
    return svg + "<text x=\"" + std::to_string(left + 10) + "\" y=\"100\">无事件 no events</text></svg>";
  // Each day gets an equal slot of the 840 pixels right of the axis. 30 days give 28 pixels each,
  // drawn as 27-pixel bars with a one-pixel gap, and no bar is narrower than one pixel.
  const double slot = static_cast<double>(width - left) / static_cast<double>(days.size());
  for (size_t i = 0; i < days.size(); ++i) {
    // Bar height leaves 20 pixels of headroom: the busiest day reaches 180 pixels, and a day with
    // half its events reaches 90.
    const int h = static_cast<int>(static_cast<double>(height - 20) * static_cast<double>(days[i].events) /
                                   static_cast<double>(top));
    const int x = left + static_cast<int>(slot * static_cast<double>(i));
    svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(height - h) + "\" width=\"" +
           std::to_string(std::max(1, static_cast<int>(slot) - 1)) + "\" height=\"" + std::to_string(h) +
           "\" fill=\"#4caf50\"><title>" + days[i].day + ": " + Grouped(days[i].events) + "</title></rect>";
  }
  svg += "<text x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(height + 18) + "\" class=\"axis\">" +
         days.front().day + "</text>";
  svg += "<text x=\"" + std::to_string(width) + "\" y=\"" + std::to_string(height + 18) +
         "\" class=\"axis\" text-anchor=\"end\">" + days.back().day + "</text>";
  return svg + "</svg>";
}

std::string Failures(const std::vector<FailureCount>& failures) {
  if (failures.empty()) return "<p>没有失败 No failures.</p>";
  // The bars share the table's scale: the largest failure fills its cell.
  long long top = 1;
  for (const FailureCount& f : failures) top = std::max(top, f.events);
  std::string html =
      "<table id=\"failures\"><tr><th>事件 Event</th><th>原因 Reason</th><th>次数 Events</th>"
      "<th>设备 Devices</th><th></th></tr>";
  // At most 50 failures get a row. The list comes most frequent first, so these are the 50
  // largest.
  for (size_t i = 0; i < failures.size() && i < 50; ++i) {
    const FailureCount& f = failures[i];
    // Bar width out of 200 pixels inside a 202-pixel SVG. With a top of 80, a failure with 20
    // events gets 200*20/80 = 50 pixels (integer division), floored at one pixel below.
    const long long bar = 200 * f.events / top;
    html += "<tr><td>" + EscapeHtml(f.event) + "</td><td>" + EscapeHtml(f.reason.empty() ? "–" : f.reason) +
            "</td><td class=\"n\">" + Grouped(f.events) + "</td><td class=\"n\">" + Grouped(f.devices) +
            "</td><td><svg width=\"202\" height=\"12\"><rect width=\"" + std::to_string(std::max<long long>(bar, 1)) +
            "\" height=\"12\" fill=\"#e53935\"/></svg></td></tr>";
  }
  return html + "</table>";
}

std::string Versions(const std::vector<VersionCount>& versions) {
  if (versions.empty()) return "<p>没有版本报告 No versions reported.</p>";
  std::string html = "<table id=\"versions\"><tr><th>事件 Event</th><th>版本 Version</th><th>设备 Devices</th></tr>";
  for (size_t i = 0; i < versions.size() && i < 50; ++i) {
    html += "<tr><td>" + EscapeHtml(versions[i].event) + "</td><td>" + EscapeHtml(versions[i].version) +
            "</td><td class=\"n\">" + Grouped(versions[i].devices) + "</td></tr>";
  }
  return html + "</table>";
}

// Builds a GET form back to /dashboard, so submitting it reloads the page with from, to and
// campaign as query parameters.
std::string Form(const SummaryFilter& filter, const EventSummary& summary, const std::string& token) {
  std::string html = "<form method=\"get\" action=\"/dashboard\">";
  html += "<label>从 From <input type=\"date\" name=\"from\" value=\"" + EscapeHtml(filter.from) + "\"></label> ";
  html += "<label>到 To <input type=\"date\" name=\"to\" value=\"" + EscapeHtml(filter.to) + "\"></label> ";
  // "*" is the value the request reader treats as every campaign, the same as leaving the
  // parameter out.
  html += "<label>推广 Campaign <select name=\"campaign\"><option value=\"*\">全部 all</option>";
  for (const CampaignCount& c : summary.campaigns) {
    // The current campaign is preselected only when a campaign filter is on, so the empty tag is
    // not marked while all campaigns are shown.
    const bool selected = filter.byCampaign && filter.campaign == c.campaign;
    // The empty tag keeps its empty value, which selects events without a campaign, but gets a
    // visible label.
    html += "<option value=\"" + EscapeHtml(c.campaign) + "\"" + (selected ? " selected" : "") + ">" +
            EscapeHtml(c.campaign.empty() ? "(无 none)" : c.campaign) + " · " + Grouped(c.events) + "</option>";
  }
  html += "</select></label> ";
  // The token rides along as a hidden field, so the submitted form still carries ?token= and
  // passes the access check again.
  if (!token.empty()) html += "<input type=\"hidden\" name=\"token\" value=\"" + EscapeHtml(token) + "\">";
  return html + "<button type=\"submit\">显示 Show</button></form>";
}

}  // namespace

std::string DashboardPage(const SummaryFilter& filter, const EventSummary& summary, const std::string& source,
                          const std::string& token) {
  // A missing bound shows as an ellipsis; with both missing the range reads as all time.
  std::string range = filter.from.empty() && filter.to.empty()
                          ? std::string("全部时间 all time")
                          : (filter.from.empty() ? std::string("…") : filter.from) + " – " +
                                (filter.to.empty() ? std::string("…") : filter.to);
  if (filter.byCampaign) range += " · " + (filter.campaign.empty() ? std::string("(无 none)") : filter.campaign);
  std::string html =
      "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width\"><title>事件看板 Event dashboard</title><style>"
      "body{font-family:" +
      std::string(kFonts) +
      ";margin:24px;color:#222;background:#fafafa;max-width:960px}"
      "h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;margin:28px 0 8px}"
      ".meta{color:#666;font-size:13px}form{margin:14px 0;font-size:14px}"
      "svg.chart{background:#fff;border:1px solid #ddd;font-family:" +
      std::string(kFonts) +
      "}.label{font-size:15px}.value{font-size:14px;fill:#333}.axis{font-size:11px;fill:#666}"
      "table{border-collapse:collapse;background:#fff;font-size:14px}"
      "td,th{border:1px solid #ddd;padding:3px 8px;text-align:left}td.n{text-align:right}"
      "</style></head><body>";
  html += "<h1>事件看板 Event dashboard</h1><div class=\"meta\">" + EscapeHtml(range) + " · " +
          Grouped(summary.events) + " 个事件 events · " + EscapeHtml(source) + "</div>";
  html += Form(filter, summary, token);
  html += "<h2>安装漏斗 Install funnel (设备 devices)</h2>" + Funnel(summary.funnel);
  html += "<h2>每日事件 Events per day</h2>" + Days(summary.days);
  html += "<h2>失败 Failures by event and reason</h2>" + Failures(summary.failures);
  html += "<h2>版本 Release versions reported</h2>" + Versions(summary.versions);
  return html + "</body></html>\n";
}
