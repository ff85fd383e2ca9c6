// Texts in HTML as the exam shows them: the words a browser would lay out,
// as plain text.
#include <gtest/gtest.h>

#include "markup/markup.h"
#include "questions/text_format.h"

namespace {

// One input with its two expected layouts. The name becomes part of the test's name, so it must be
// unique and hold letters, digits and underscores alone. Because an empty last field means "the
// same as shown", a case cannot ask for a text that vanishes just when line breaks are kept.
struct HtmlCase {
  const char* name;
  std::string html;
  std::string shown;                      // as HTML
  std::string shown_keeping_line_breaks;  // as the "moodle" format; empty: the same
};

class HtmlText : public ::testing::TestWithParam<HtmlCase> {};

INSTANTIATE_TEST_SUITE_P(
    Layouts, HtmlText,
    ::testing::Values(
        HtmlCase{"paragraphs_and_breaks",
                 "<p dir=\"ltr\" style=\"text-align: left;\">One</p><p>Two<br>three<br/></p>"
                 "<div>Four</div>",
                 "One\nTwo\nthree\nFour", ""},
        HtmlCase{"document_type_with_an_internal_subset",
                 "<!DOCTYPE html [ <!ENTITY b \"x > y\"> ]>\n<p>Real text</p>", "Real text", ""},
        HtmlCase{"no_blank_lines_at_either_end", "<br><p></p>\n<p> Text </p><br><br>", "Text", ""},
        HtmlCase{"headings_and_table_rows",
                 "<h1>Title</h1><table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2</td></tr>"
                 "</table>after",
                 "Title\nA B\n1 2\nafter", ""},
        HtmlCase{"lists", "Pick:<ul><li>one</li><li>two<ol><li>inner</li></ol></li></ul>end",
                 "Pick:\n• one\n• two\n• inner\nend", ""},
        HtmlCase{"entities",
                 "a&nbsp;&nbsp;b &amp; c &lt;d&gt; &#233;&#x20AC; &quot;q&quot; &eacute; &bogus;",
                 "a  b & c <d> \xC3\xA9\xE2\x82\xAC \"q\" \xC3\xA9 &bogus;", ""},
        HtmlCase{"whitespace_collapsed", "  many \t spaces\n\nand   lines  ",
                 "many spaces and lines", "many spaces\n\nand lines"},
        HtmlCase{"nested_inline_elements",
                 "<p>The <b>bold <i>and <u>under</u></i></b>lined<span> word</span>s</p>",
                 "The bold and underlined words", ""},
        HtmlCase{"images",
                 "See <img src=\"@@PLUGINFILE@@/a.png\" alt=\" a  map \"> and <img src=x>",
                 "See [image: a map] and [image]", ""},
        HtmlCase{"scripts_and_styles_dropped",
                 "<style>p { color: red }</style>Safe<script>alert('x < y')</script> text",
                 "Safe text", ""},
        HtmlCase{"malformed", "<p>unclosed <b>bold <i>x</p></b> 2 < 3 && <notatag",
                 "unclosed bold x\n2 < 3 &&", ""},
        HtmlCase{"preformatted", "<pre>a  b\n  c</pre>d", "a  b\n  c\nd", ""},
        HtmlCase{"line_breaks_in_the_text", "Line one\nline <b>two</b>", "Line one line two",
                 "Line one\nline two"},
        HtmlCase{"plain_words", "What is 2+2?", "What is 2+2?", ""}),
    [](const auto& info) { return info.param.name; });

// Runs a case through the parser and then through shown_text in its four formats. For "Line
// one\nline <b>two</b>" the html format gives one line and moodle gives two, while plain and
// markdown must hand back the source, tags included.
TEST_P(HtmlText, IsLaidOutAsPlainText) {
  const HtmlCase& c = GetParam();
  const std::string keeping =
      c.shown_keeping_line_breaks.empty() ? c.shown : c.shown_keeping_line_breaks;
  EXPECT_EQ(markup::html_to_text(c.html, false), c.shown);
  EXPECT_EQ(markup::html_to_text(c.html, true), keeping);
  // What is given back without the parser is what the parser would give.
  EXPECT_EQ(shown_text(c.html, TextFormat::html), c.shown);
  EXPECT_EQ(shown_text(c.html, TextFormat::moodle), keeping);
  EXPECT_EQ(shown_text(c.html, TextFormat::plain), c.html);
  EXPECT_EQ(shown_text(c.html, TextFormat::markdown), c.html);
}

// The writers leave unmarked only what reads the same as HTML.
TEST(HtmlText, WhatReadsTheSameComesBackUnchanged) {
  // Some of these read the same as HTML and some do not; the loop sorts them by asking. The "no
  // break" text is split in two literals because the 'b' would otherwise be taken as a further
  // digit of the \xA0 escape.
  const char* const texts[] = {"plain words",
                               "two\nlines",
                               "a  b",
                               "a \nb",
                               " a",
                               "a\t",
                               "x < y",
                               "at & t",
                               "caf\xC3\xA9",
                               "no\xC2\xA0"
                               "break",
                               "\n\nx",
                               "x\n\ny",
                               "[html]",
                               "50% off",
                               "a\rb"};
  for (const char* text : texts) {
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(text) + (keep ? " keeping line breaks" : ""));
      // The check runs one way: a text called the same must come back unchanged, but a text called
      // different is not examined. A function that answered false to everything would pass this
      // loop, which is why fixed answers follow it.
      if (reads_the_same_as_html(text, keep)) {
        EXPECT_EQ(markup::html_to_text(text, keep), text);
      }
    }
  }
  EXPECT_TRUE(reads_the_same_as_html("x\n\ny", true));
  // With line breaks collapsed, the two between x and y become one space, so the text would come
  // back as "x y".
  EXPECT_FALSE(reads_the_same_as_html("x\n\ny", false));
  // A bare '<' is refused even though the "malformed" case shows "2 < 3" surviving the parser: the
  // answer may be cautious, which costs no more than a marker.
  EXPECT_FALSE(reads_the_same_as_html("x < y", true));
}

// The parser stops at its depth limit; nothing deeper reaches the layout.
TEST(HtmlText, DeepNestingIsBounded) {
  // Opens the given number of spans and closes none, so the word sits at the innermost level.
  const auto nested = [](int depth) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += "<span>";
    return html + "deep";
  };
  // At 200 levels the word must still be shown. At 200,000 no text is promised, just that the call
  // returns without throwing; recursion that followed the nesting all the way down could exhaust
  // the stack.
  EXPECT_EQ(markup::html_to_text(nested(200), false), "deep");
  EXPECT_NO_THROW(markup::html_to_text(nested(200000), false));
}

}  // namespace
