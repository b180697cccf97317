// The programs' windows on the Windows desktop, as a user works them: each started as Explorer
// or KiCad starts it, with pipes for its standard streams, on a display of the test's own; its
// windows found by their titles and worked with keys typed at the keyboard.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Desktop.h"

namespace {

using namespace desktop;

struct Program {
  std::string name;
  std::wstring path;
  std::wstring box_title;  ///< the title of the closing boxes and the error box
  std::wstring caption;    ///< the dialog's
  std::string log;         ///< the session log of a run of the tiny design
};

const Program kCorvane = {"corvane", WindowsPath(CORVANE_PROGRAM), L"Corvane",
                          L"Netlist Generation for Corvane Format", "Initializing\nDone\n"};
const Program kDravelnet = {"dravelnet", WindowsPath(DRAVELNET_PROGRAM), L"dravelnet",
                            L"Netlist Generation For Dravel", "Creating Netlist...\nDone\n"};
const std::wstring kDesign = WindowsPath(DESKTOP_DESIGN);

// The dialog as text: caption and client size, then each control in the dialog manager's
// order with its class, text and place in the client area, then the controls that Tab visits
// from the one with the focus, pressed at the keyboard. A caption that the system's font makes
// wider than its place may grow to the right: its width shows as the place's when it is at
// least that and stays inside the client area.
std::string Describe(HWND dialog, const std::vector<int>& place_widths) {
  std::string text = "\"" + Narrow(TextOf(dialog)) + "\" ";
  RECT client = {};
  ::GetClientRect(dialog, &client);
  text += std::to_string(client.right) + "x" + std::to_string(client.bottom) + "\n";
  const std::vector<HWND> children = Children(dialog);
  for (std::size_t i = 0; i < children.size(); ++i) {
    RECT place = {};
    ::GetWindowRect(children[i], &place);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    int width = place.right - place.left;
    if (i < place_widths.size() && width > place_widths[i] && place.right <= client.right) {
      width = place_widths[i];
    }
    text += Narrow(ClassOf(children[i])) + " \"" + Narrow(TextOf(children[i])) + "\" " +
            std::to_string(place.left) + "," + std::to_string(place.top) + " " +
            std::to_string(width) + "x" + std::to_string(place.bottom - place.top) + "\n";
  }
  text += "tab:";
  HWND start = Focus(dialog);
  HWND focus = start;
  for (std::size_t i = 0; i <= children.size(); ++i) {
    text += " \"" + Narrow(TextOf(focus)) + "\"";
    Press(VK_TAB);
    if (!WaitFor([&] { return Focus(dialog) != focus; })) break;
    focus = Focus(dialog);
    if (focus == start) break;
  }
  text += "\n";
  return text;
}

// A text as a control shows it, its lines ended by CR LF.
std::wstring Lines(const std::string& text) {
  std::wstring lines;
  for (const wchar_t c : Wide(text)) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  return lines;
}

// Presses Tab until `control` has the focus: false when a round of the dialog did not reach it.
bool TabTo(HWND dialog, HWND control) {
  for (int i = 0; i < 10 && Focus(dialog) != control; ++i) {
    HWND before = Focus(dialog);
    Press(VK_TAB);
    WaitFor([&] { return Focus(dialog) != before; });
  }
  return Focus(dialog) == control;
}

class WindowsDesktop : public testing::Test {
 protected:
  // The program's Form1, once it shows, in front.
  HWND Form(Started& program, const Program& p) {
    HWND form = WaitForWindow(program.id(), p.caption);
    if (form != nullptr) Front(form);
    return form;
  }

  // What a batch run of the design with `options` writes.
  std::string Batch(const Program& p, std::vector<std::wstring> options,
                    const std::wstring& design = kDesign) {
    const std::filesystem::path output = batch_.path() / L"batch.out";
    options.insert(options.end(), {L"-o", output.wstring(), design});
    Started batch(p.path, options, "", batch_.path());
    const Finished run = batch.Finish();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::string text = FileText(output);
    EXPECT_NE(text, "");
    return text;
  }

  TempFolder work_;
  TempFolder batch_;
};

// Sizes at the display's DPI: 15 twips make a pixel at 96 DPI, 10 at 144 (a 150 % screen,
// where the tests run again with WINDOWS_DESKTOP_DPI=144); the controls in their tab order,
// the label before the text box it names; a fixed frame with the close box alone, out of the
// task bar.
TEST_F(WindowsDesktop, LayoutCaptionsAndTabOrderOfBothDialogs) {
  struct Case {
    const Program& program;
    unsigned dpi;
    std::vector<int> place_widths;
    std::string expected;
  };
  const std::string corvane_tab =
      "tab: \"OK\" \"\" \"&Browse...\" \"&Cancel\" \"Sort &Nets by Net Name\" "
      "\"Do not output pin numbers for Grid Array parts\"\n";
  const std::string dravelnet_tab = "tab: \"OK\" \"\" \"Browse...\" \"Cancel\"\n";
  const Case cases[] = {
      {kCorvane, 96, {65, 161, 289, 65, 105, 185, 265},
       "\"Netlist Generation for Corvane Format\" 481x171\n"
       "Button \"OK\" 336,80 65x25\n"
       "Static \"&Output Filename:\" 24,16 161x17\n"
       "Edit \"\" 24,40 289x25\n"
       "Button \"&Browse...\" 336,40 65x25\n"
       "Button \"&Cancel\" 336,128 105x25\n"
       "Button \"Sort &Nets by Net Name\" 24,88 185x17\n"
       "Button \"Do not output pin numbers for Grid Array parts\" 24,128 265x17\n" +
           corvane_tab},
      {kDravelnet, 96, {65, 161, 201, 65, 105},
       "\"Netlist Generation For Dravel\" 395x161\n"
       "Button \"OK\" 248,80 65x25\n"
       "Static \"Output Filename:\" 24,16 161x17\n"
       "Edit \"\" 24,40 201x25\n"
       "Button \"Browse...\" 248,40 65x25\n"
       "Button \"Cancel\" 248,120 105x25\n" +
           dravelnet_tab},
      // Halves round up.
      {kCorvane, 144, {98, 242, 434, 98, 158, 278, 398},
       "\"Netlist Generation for Corvane Format\" 722x257\n"
       "Button \"OK\" 504,120 98x38\n"
       "Static \"&Output Filename:\" 36,24 242x26\n"
       "Edit \"\" 36,60 434x38\n"
       "Button \"&Browse...\" 504,60 98x38\n"
       "Button \"&Cancel\" 504,192 158x38\n"
       "Button \"Sort &Nets by Net Name\" 36,132 278x26\n"
       "Button \"Do not output pin numbers for Grid Array parts\" 36,192 398x26\n" +
           corvane_tab},
      {kDravelnet, 144, {98, 242, 302, 98, 158},
       "\"Netlist Generation For Dravel\" 593x242\n"
       "Button \"OK\" 372,120 98x38\n"
       "Static \"Output Filename:\" 36,24 242x26\n"
       "Edit \"\" 36,60 302x38\n"
       "Button \"Browse...\" 372,60 98x38\n"
       "Button \"Cancel\" 372,180 158x38\n" +
           dravelnet_tab},
  };
  const char* dpi_setting = std::getenv("WINDOWS_DESKTOP_DPI");
  const unsigned dpi = dpi_setting != nullptr ? static_cast<unsigned>(std::atoi(dpi_setting)) : 96;
  int shown = 0;
  for (const Case& c : cases) {
    if (c.dpi != dpi) continue;
    ++shown;
    SCOPED_TRACE(c.program.name);
    Started program(c.program.path, {kDesign}, "", work_.path());
    HWND form = Form(program, c.program);
    ASSERT_NE(form, nullptr) << program.Finish(0).err;
    EXPECT_EQ(::GetDpiForWindow(form), dpi);
    EXPECT_EQ(Describe(form, c.place_widths), c.expected);
    const LONG style = ::GetWindowLongW(form, GWL_STYLE);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_NE(style & WS_SYSMENU, 0) << "the close box";
    EXPECT_EQ(::GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    // Owned by a hidden window: no button in the task bar.
    HWND owner = ::GetWindow(form, GW_OWNER);
    EXPECT_TRUE(owner != nullptr && !::IsWindowVisible(owner));
    // The close box ends the program without a run.
    ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
    const Finished run = program.Finish();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(work_.Names(), std::vector<std::string>{});
  }
  EXPECT_EQ(shown, 2) << "no layout known at " << dpi << " DPI";
}

// Enter typed into the text box and Escape anywhere press nothing, and neither does OK while
// the name is empty: the dialog stays, with what was typed, until Cancel.
TEST_F(WindowsDesktop, EnterEscapeAndOkWithoutANamePressNothing) {
  for (const Program* p : {&kCorvane, &kDravelnet}) {
    SCOPED_TRACE(p->name);
    Started program(p->path, {kDesign}, "", work_.path());
    HWND form = Form(program, *p);
    ASSERT_NE(form, nullptr) << program.Finish(0).err;
    HWND ok = FindChild(form, L"Button", L"OK");
    HWND text1 = FindChild(form, L"Edit", L"");
    ASSERT_TRUE(WaitForFocus(form, ok));
    Press(VK_SPACE);
    Press(VK_ESCAPE);
    ASSERT_TRUE(TabTo(form, text1));
    Type(L"out.wir");
    Press(VK_RETURN);
    Press(VK_ESCAPE);
    // Keys are taken in the order typed: once this one shows, the ones before it were taken.
    Type(L"x");
    EXPECT_TRUE(WaitFor([&] { return TextOf(text1) == L"out.wirx"; })) << Narrow(TextOf(text1));
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(::IsWindowVisible(form));
    ASSERT_TRUE(TabTo(form, FindChild(form, L"Button", p == &kCorvane ? L"&Cancel" : L"Cancel")));
    Press(VK_SPACE);
    const Finished run = program.Finish();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(work_.Names(), std::vector<std::string>{});
  }
}

// corvane's access keys: the label's takes the focus to the text box it names, the check
// box's ticks it, Browse's opens the save dialog and Cancel's ends the program.
TEST_F(WindowsDesktop, AccessKeysOfCorvane) {
  Started program(kCorvane.path, {kDesign}, "", work_.path());
  HWND form = Form(program, kCorvane);
  ASSERT_NE(form, nullptr) << program.Finish(0).err;
  HWND text1 = FindChild(form, L"Edit", L"");
  HWND check1 = FindChild(form, L"Button", L"Sort &Nets by Net Name");
  Press('O', false, true);
  EXPECT_TRUE(WaitForFocus(form, text1));
  Press('N', false, true);
  EXPECT_TRUE(WaitForFocus(form, check1));
  EXPECT_TRUE(WaitFor([&] { return ::SendMessageW(check1, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  Press('B', false, true);
  HWND save = WaitForWindow(program.id(), L"Output Netlist");
  ASSERT_NE(save, nullptr);
  Front(save);
  Press(VK_ESCAPE);
  EXPECT_TRUE(WaitUntilGone(save));
  Front(form);
  Press('C', false, true);
  const Finished run = program.Finish();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(work_.Names(), std::vector<std::string>{});
}

// OK reads the check boxes, then the text box, and the run writes what a batch run of the
// same options writes; the session log goes to standard error, the pipe it was given.
TEST_F(WindowsDesktop, OkRunsWithTheBoxesAndTheName) {
  struct Case {
    const char* why;
    const Program& program;
    std::vector<std::wstring> options;  ///< on the command line
    bool tick_check1;
    std::vector<std::wstring> batch_options;
  };
  const Case cases[] = {
      {"Check1 ticked", kCorvane, {}, true, {L"--sort-nets"}},
      {"--sort-nets ticks Check1 before the dialog shows", kCorvane, {L"--sort-nets"}, false,
       {L"--sort-nets"}},
      {"the boxes clear", kCorvane, {}, false, {}},
      {"dravelnet", kDravelnet, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::filesystem::path output = work_.path() / L"board out.net";
    std::vector<std::wstring> args = c.options;
    args.push_back(kDesign);
    Started program(c.program.path, args, "", work_.path());
    HWND form = Form(program, c.program);
    ASSERT_NE(form, nullptr) << program.Finish(0).err;
    HWND text1 = FindChild(form, L"Edit", L"");
    ASSERT_TRUE(TabTo(form, text1));
    Type(output.wstring());
    if (c.tick_check1) {
      HWND check1 = FindChild(form, L"Button", L"Sort &Nets by Net Name");
      ASSERT_TRUE(TabTo(form, check1));
      Press(VK_SPACE);
    }
    ASSERT_TRUE(TabTo(form, FindChild(form, L"Button", L"OK")));
    Press(VK_SPACE);
    const Finished run = program.Finish();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.program.log);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(FileText(output), Batch(c.program, c.batch_options));
    std::filesystem::remove(output);
  }
}

// Browse opens the system's save dialog titled "Output Netlist", starting at "*.*": a name
// typed there goes into the text box, where it may still be edited, and Cancel there leaves
// the text box as it was.
TEST_F(WindowsDesktop, BrowsePicksCancelKeepsAndThePickMayBeEdited) {
  for (const Program* p : {&kCorvane, &kDravelnet}) {
    SCOPED_TRACE(p->name);
    const std::filesystem::path picked = work_.path() / L"picked.out";
    Started program(p->path, {kDesign}, "", work_.path());
    HWND form = Form(program, *p);
    ASSERT_NE(form, nullptr) << program.Finish(0).err;
    HWND text1 = FindChild(form, L"Edit", L"");
    HWND browse = FindChild(form, L"Button", p == &kCorvane ? L"&Browse..." : L"Browse...");
    ASSERT_TRUE(TabTo(form, text1));
    Type(L"kept.out");

    // Cancel in the save dialog.
    ASSERT_TRUE(TabTo(form, browse));
    Press(VK_SPACE);
    HWND save = WaitForWindow(program.id(), L"Output Netlist");
    ASSERT_NE(save, nullptr);
    EXPECT_NE(FindChild(save, L"", L"*.*"), nullptr) << "the name the dialog starts with";
    Front(save);
    Press(VK_ESCAPE);
    ASSERT_TRUE(WaitUntilGone(save));
    EXPECT_EQ(TextOf(text1), L"kept.out");

    // A name typed in the save dialog, then edited in the text box.
    Front(form);
    ASSERT_TRUE(TabTo(form, browse));
    Press(VK_SPACE);
    save = WaitForWindow(program.id(), L"Output Netlist");
    ASSERT_NE(save, nullptr);
    Front(save);
    Type(picked.wstring());
    Press(VK_RETURN);
    ASSERT_TRUE(WaitUntilGone(save));
    EXPECT_TRUE(WaitFor([&] { return TextOf(text1) == picked.wstring(); }))
        << Narrow(TextOf(text1));
    Front(form);
    ASSERT_TRUE(TabTo(form, text1));
    Press(VK_END);
    Type(L"2");
    EXPECT_TRUE(WaitFor([&] { return TextOf(text1) == picked.wstring() + L"2"; }));
    ASSERT_TRUE(TabTo(form, FindChild(form, L"Button", L"OK")));
    Press(VK_SPACE);
    const Finished run = program.Finish();
    EXPECT_EQ(run.err, p->log);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(work_.Names(), std::vector<std::string>{"picked.out2"});
    std::filesystem::remove(work_.path() / L"picked.out2");
  }
}

// The save dialog asks before an existing file is replaced: No goes back to the dialog, where
// Cancel keeps the text box as it was; Yes takes the name. Nothing is written before OK.
TEST_F(WindowsDesktop, BrowseAsksBeforeAnExistingFileIsReplaced) {
  const std::filesystem::path existing = work_.path() / L"existing.wir";
  {
    HANDLE file = ::CreateFileW(existing.wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, "old", 3, &written, nullptr);
    ::CloseHandle(file);
  }
  Started program(kCorvane.path, {kDesign}, "", work_.path());
  HWND form = Form(program, kCorvane);
  ASSERT_NE(form, nullptr) << program.Finish(0).err;
  HWND text1 = FindChild(form, L"Edit", L"");
  // The question is a box of the save dialog's title with Yes and No.
  const auto question = [] {
    HWND found = nullptr;
    WaitFor([&] {
      for (HWND w = ::FindWindowExW(nullptr, nullptr, nullptr, L"Output Netlist"); w != nullptr;
           w = ::FindWindowExW(nullptr, w, nullptr, L"Output Netlist")) {
        if (::IsWindowVisible(w) && FindChild(w, L"Button", L"&Yes") != nullptr &&
            FindChild(w, L"Button", L"&No") != nullptr) {
          found = w;
          return true;
        }
      }
      return false;
    });
    return found;
  };
  for (const WORD answer : {'N', 'Y'}) {
    SCOPED_TRACE(answer == 'N' ? "No" : "Yes");
    Front(form);
    Press('B', false, true);
    HWND save = WaitForWindow(program.id(), L"Output Netlist");
    ASSERT_NE(save, nullptr);
    Front(save);
    Type(existing.wstring());
    Press(VK_RETURN);
    HWND asked = question();
    ASSERT_NE(asked, nullptr);
    Front(asked);
    Press(answer);
    ASSERT_TRUE(WaitUntilGone(asked));
    if (answer == 'N') {
      EXPECT_TRUE(::IsWindowVisible(save));
      Front(save);
      Press(VK_ESCAPE);
    }
    ASSERT_TRUE(WaitUntilGone(save));
    EXPECT_TRUE(WaitFor([&] {
      return TextOf(text1) == (answer == 'N' ? L"" : existing.wstring());
    })) << Narrow(TextOf(text1));
  }
  Front(form);
  Press('C', false, true);
  const Finished run = program.Finish();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(FileText(existing), "old");
  EXPECT_EQ(work_.Names(), std::vector<std::string>{"existing.wir"});
}

// The closing box: the program's title, the text of the run's severity, OK alone, and the
// session log behind "Show Details...". The program ends when it is closed, with the run's
// status.
TEST_F(WindowsDesktop, TheClosingBoxShowsTheSessionLogBehindItsDetails) {
  struct Case {
    const char* why;
    const Program& program;
    std::wstring design;
    std::wstring output;  ///< in the test's folder
    std::wstring text;
    std::string log;  ///< the session log; empty where it names the test's folder
    int exit_status;
    std::string details;  ///< what the details show; empty for the whole log
  };
  // A log longer than a box can show: 45 warnings, one for each reference given twice.
  const std::filesystem::path many = work_.path() / L"many.net";
  std::string design = "(export (version \"E\")\n  (components\n";
  std::string many_log, many_details = "(8 earlier lines not shown)\n";
  for (int i = 1; i <= 45; ++i) {
    const std::string ref = "R" + std::to_string(i);
    design += "    (comp (ref \"" + ref + "\") (value \"1k\"))\n";
    design += "    (comp (ref \"" + ref + "\") (value \"2k\"))\n";
    const std::string warning =
        "WARNING: Reference '" + ref + "' is given to more than one part; annotate the schematic\n";
    many_log += warning;
    if (i > 8) many_details += warning;
  }
  design += "  )\n  (nets (net (code \"1\") (name \"GND\") (node (ref \"R1\") (pin \"1\")))))\n";
  many_log += "Initializing\nDone\n";
  many_details += "Initializing\nDone";
  {
    HANDLE file = ::CreateFileW(many.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, design.data(), static_cast<DWORD>(design.size()), &written, nullptr);
    ::CloseHandle(file);
  }
  const Case cases[] = {
      {"warnings", kCorvane, WindowsPath(DESKTOP_WARNINGS_DESIGN), L"board.wir",
       L"Netlister reported warnings -- check Session Log",
       "WARNING: Reference 'R1' is given to more than one part; annotate the schematic\n"
       "WARNING: Reference 'R?' is given to more than one part; annotate the schematic\n"
       "Initializing\nDone\n",
       0, ""},
      {"errors", kCorvane, kDesign, L"no such folder\\board.wir",
       L"Netlister reported errors -- check Session Log", "", 1, ""},
      {"errors of dravelnet", kDravelnet, kDesign, L"no such folder\\board.net",
       L"Netlister reported errors -- check Session Log", "", 1, ""},
      {"a long log keeps its last lines", kCorvane, many.wstring(), L"many.wir",
       L"Netlister reported warnings -- check Session Log", many_log, 0, many_details},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Started program(c.program.path, {c.design}, "", work_.path());
    HWND form = Form(program, c.program);
    ASSERT_NE(form, nullptr) << program.Finish(0).err;
    ASSERT_TRUE(TabTo(form, FindChild(form, L"Edit", L"")));
    Type((work_.path() / c.output).wstring());
    ASSERT_TRUE(TabTo(form, FindChild(form, L"Button", L"OK")));
    Press(VK_SPACE);
    HWND box = WaitForWindow(program.id(), c.program.box_title);
    ASSERT_NE(box, nullptr) << program.Finish(0).err;
    EXPECT_FALSE(::IsWindowVisible(form));
    EXPECT_NE(FindChild(box, L"", c.text), nullptr);
    HWND details_button = FindChild(box, L"Button", L"Show Details...");
    ASSERT_NE(details_button, nullptr);
    // OK alone, and no icon.
    std::vector<std::string> buttons;
    for (HWND child : Children(box)) {
      if (ClassOf(child) == L"Button") buttons.push_back(Narrow(TextOf(child)));
      if (ClassOf(child) == L"Static") {
        EXPECT_NE(::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK, SS_ICON);
      }
    }
    EXPECT_EQ(buttons, (std::vector<std::string>{"Show Details...", "OK"}));
    // The log is in the box from the start, hidden until asked for.
    HWND log = nullptr;
    for (HWND child : Children(box)) {
      if (ClassOf(child) == L"Static" && !::IsWindowVisible(child)) log = child;
    }
    ASSERT_NE(log, nullptr) << "no hidden details";
    const std::wstring details = TextOf(log);
    ::SendMessageW(details_button, BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(log) != FALSE; }));
    EXPECT_NE(FindChild(box, L"Button", L"Hide Details..."), nullptr);
    Front(box);
    Press(VK_RETURN);
    const Finished run = program.Finish();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.log.empty() ? run.err : c.log);
    EXPECT_EQ(run.exit_status, c.exit_status);
    // The details are the log the program printed, its last line end left out.
    std::string printed = run.err;
    while (!printed.empty() && printed.back() == '\n') printed.pop_back();
    EXPECT_NE(printed, "");
    EXPECT_EQ(Narrow(details), Narrow(Lines(c.details.empty() ? printed : c.details)));
  }
}

// Started from the desktop, a failure before the dialog is an error box with the program's
// title as well as the lines on standard error, and without a design the system's open-file
// dialog asks for one: Cancel there ends the program, a design chosen there goes on to the
// dialog.
TEST_F(WindowsDesktop, FromTheDesktopAFailureIsABoxAndAMissingDesignIsAsked) {
  struct Case {
    const char* why;
    const Program& program;
    std::vector<std::wstring> args;
    std::wstring box;           ///< the window's title
    std::string text;           ///< the box's text, or the design typed into the open dialog
    std::string err;
    int exit_status;
  };
  const std::string missing = Narrow((work_.path() / L"missing.net").wstring());
  const Case cases[] = {
      {"a usage error", kCorvane, {L"--bogus", kDesign}, L"Corvane",
       "corvane: unknown option '--bogus'\nTry 'corvane --help' for more information.",
       "corvane: unknown option '--bogus'\nTry 'corvane --help' for more information.\n", 2},
      {"a design that cannot be read", kDravelnet, {Wide(missing)}, L"dravelnet",
       "ERROR: " + missing + ": cannot read: No such file or directory",
       "ERROR: " + missing + ": cannot read: No such file or directory\n", 1},
      {"no design, and Cancel", kDravelnet, {}, L"Open KiCad Netlist", "", "", 0},
      {"no design, and one chosen", kCorvane, {}, L"Open KiCad Netlist", Narrow(kDesign), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Started program(c.program.path, c.args, "", work_.path());
    HWND box = WaitForWindow(program.id(), c.box);
    ASSERT_NE(box, nullptr) << program.Finish(0).err;
    Front(box);
    if (c.box != L"Open KiCad Netlist") {
      EXPECT_NE(FindChild(box, L"Static", Lines(c.text)), nullptr);
      Press(VK_RETURN);
    } else if (c.text.empty()) {
      Press(VK_ESCAPE);
    } else {
      Type(Wide(c.text));
      Press(VK_RETURN);
      HWND form = Form(program, c.program);
      ASSERT_NE(form, nullptr) << program.Finish(0).err;
      ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    const Finished run = program.Finish();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(work_.Names(), std::vector<std::string>{});
  }
}

}  // namespace
