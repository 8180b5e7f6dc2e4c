/*
 * Turns ranges, VBR headers and failures of cuts and pieces into text for a front end. Apart from
 * the last frame's side information, which CutWarnings reads from the input, and the probes behind
 * LeadFailureText, the texts come from the frame table and values the caller passes. PieceSummary
 * extends CutSummary, and PieceFrameCount and LeadFailureText build on the diagnosis texts. Ranges
 * are half-open: begin is taken and end is not, so texts show end - 1 as the last frame.
 */
#include "ui/cut_notes.h"

#include <algorithm>

#include "analysis/bit_reservoir.h"
#include "analysis/playing_time.h"
#include "analysis/time_texts.h"
#include "cutting/cut_range.h"
#include "cutting/piece_lead.h"
#include "ui/diagnosis.h"
#include "ui/file_probes.h"
#include "ui/stream_info_text.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool ReadCutRange(const std::string& beginText, const std::string& endText, bool byTime,
                  const StreamInfo& info, const FrameEntry* table, uint32_t first,
                  uint32_t& begin, uint32_t& end, std::string& why, uint64_t origin) {
  const bool accepted =
      byTime ? ReadTimeRange(beginText.c_str(), endText.c_str(), true, table, first,
                             info.frameCount, begin, end, origin)
             : ReadFrameRange(beginText.c_str(), endText.c_str(), info.frameCount, begin, end);
  // An accepted range leaves why as the caller passed it.
  if (accepted) return true;
  const std::string range = Quoted(beginText) + " to " + Quoted(endText);
  const std::string frames = std::to_string(info.frameCount) + " frames";
  if (!byTime) {
    // The upper bound is frameCount, not the last frame's index, because end is one past the last
    // frame taken.
    why = "frames " + range + "; the file has " + frames + ", 0 to " +
          std::to_string(info.frameCount);
  } else {
    // The length is counted from origin, as the typed times are. The max keeps the unsigned
    // subtraction from wrapping when origin lies beyond the playing time; the length is then 0.
    why = "times " + range + "; the file lasts " +
          ClockText(std::max(PlayingTicks(table, first, info.frameCount), origin) - origin,
                    ClockForm::Milliseconds) + ", " +
          frames + "; a time is " + kTimeTextForm;
  }
  return false;
}

// Needs begin < end: an end of 0 would wrap in end - 1.
std::string CutSummary(const FrameEntry* table, uint32_t begin, uint32_t end, Gaps gaps,
                       uint64_t start, uint64_t stop) {
  return "frames " + std::to_string(begin) + "-" + std::to_string(end - 1) + " (" +
         ClockText(start, ClockForm::Milliseconds) + "-" +
         ClockText(stop, ClockForm::Milliseconds) + "), " +
         std::to_string(CopiedLength(table, begin, end, gaps)) + " bytes";
}

std::string PieceSummary(const FrameEntry* table, const VbrHeader& header, uint32_t begin,
                         uint32_t end, Gaps gaps, uint64_t from, uint64_t to) {
  // Both ends of the span go through the same header, so the times and the samples describe one
  // timeline.
  return CutSummary(table, begin, end, gaps, TimelineTicks(table, header, from),
                    TimelineTicks(table, header, to)) +
         ", samples " + std::to_string(TimelineSample(header, from)) + "-" +
         std::to_string(TimelineSample(header, to));
}

std::vector<std::string> CutWarnings(File& input, const FrameEntry* table, uint32_t frameCount,
                                     const VbrHeader& vbr, uint32_t begin, uint32_t end) {
  std::vector<std::string> warnings;
  // A cut that runs to frameCount from frame 0 keeps every frame, so the stated length still fits
  // and no warning is due.
  if (begin == 0 && end < frameCount && vbr.kind != VbrHeader::None) {
    warnings.push_back(std::string("frame 0 holds the file's VBR header (") +
                       VbrTagText(vbr.kind) +
                       "), which states the whole file's length; players will show that length "
                       "for this cut too. Start at the next frame (--begin 1) to leave it out.");
  }
  uint32_t borrowed = 0;
  // The table is indexed with begin, which must therefore be below frameCount. Side information
  // that cannot be read adds no warning.
  if (ReadMainDataBegin(input, table[begin], borrowed) && borrowed > 0) {
    warnings.push_back("frame " + std::to_string(begin) + " takes " + std::to_string(borrowed) +
                       " bytes of its audio data from the frames before it, which the cut leaves "
                       "out: the cut's first frame cannot be decoded (a click or a short silence); --gapless primes it.");
  }
  return warnings;
}

uint32_t PieceFrameCount(const FrameEntry* table, uint32_t count, const FileStamp& loaded,
                         std::string& note) {
  const std::string cutShort = CutShortText(table, count, loaded);
  note = cutShort.empty() ? "" : cutShort + ": that frame is left out";
  // CutShortText gives "" for a count of 0, so count - 1 cannot wrap. With 100 frames and a file
  // ending inside frame 99, pieces may take 99 frames, 0 to 98.
  return cutShort.empty() ? count : count - 1;
}

std::string LeadFailureText(const std::string& input, const std::string& leadError,
                            uint32_t readErrorCode, const FileStamp& loaded,
                            const FrameEntry* table, uint32_t count, uint32_t end) {
  if (leadError != kNotReadAgain) return leadError;
  // The empty File carries no error of the failed read, so readErrorCode is consulted next, and
  // only when the probes found no cause.
  std::string why = WhyNotReadAgain(input, File{}, loaded, table, count, end);
  if (why.empty() && readErrorCode != 0) why = SystemErrorText(readErrorCode);
  return why.empty() ? leadError : leadError + ": " + why;
}

std::string VbrHeaderText(const VbrHeader& header) {
  if (header.kind == VbrHeader::None) return "none";
  // The VBR header is looked for in the first frame only.
  std::string text = std::string(VbrTagText(header.kind)) + " at frame 0";
  if (header.hasFrames) text += ", " + std::to_string(header.frames) + " frames";
  if (header.hasBytes) text += ", " + WithThousands(header.bytes) + " bytes";
  return text;
}

std::string WithThousands(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // The test counts the digits still to come: 4801344 has 7, so commas go before i = 1 (6 left)
    // and i = 4 (3 left). Without i > 0, 123456 would start with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}
