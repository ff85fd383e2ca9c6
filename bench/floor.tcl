# The quiz's screens made by Tk's own scripting shell: the floor the C++
# program is measured against. Same widgets, options, packing and actions.
# Expects ::questions (a list of {prompt options answer}) and ::floor_out (a
# channel for the listing) to be set before floor_intro is called.

set ::floor_id 0
set ::title ""

proc floor_path {parent} {
    incr ::floor_id
    if {$parent eq "."} { return ".f$::floor_id" }
    return "$parent.f$::floor_id"
}

proc floor_intro {} {
    wm title . "Multiple Choice Quiz"
    set ::index 0
    set ::score 0
    array unset ::answers
    array set ::answers {}
    set w [floor_path .]
    label $w -text "Welcome to Veradune!" -font {Arial 20 bold} -fg navy -bg white \
        -wraplength 750 -justify center
    pack $w -pady 30
    set w [floor_path .]
    label $w -text "The test will have 30 questions to be completed in 40 minutes.\n \nThe system will score the exam and will generate a \nProvider Competency Examination Completion Certificate.\n \n \nClick 'Start Quiz' when you're ready!" \
        -font {Arial 14} -bg white -justify center
    pack $w -pady 10
    set w [floor_path .]
    button $w -text "Start Quiz and Your Timer" -font {Arial 14} -bg #007ACC -fg white \
        -padx 10 -pady 5 -command floor_start
    pack $w -pady 30
}

proc floor_clear {} {
    foreach w [winfo children .] { destroy $w }
}

proc floor_title {} {
    set ::title [floor_path .]
    label $::title -text "Multiple Choice Quiz" -font {Arial 20 bold} -fg navy -bg white
    pack $::title -pady {10 20}
}

proc floor_start {} {
    floor_clear
    floor_title
    floor_question
}

proc floor_question {} {
    foreach w [winfo children .] {
        if {$w ne $::title || [winfo class $w] ne "Label"} { destroy $w }
    }
    if {[info exists ::var]} {
        unset -nocomplain ::$::var
        unset ::var
    }
    if {$::index >= [llength $::questions]} {
        floor_result
        return
    }
    lassign [lindex $::questions $::index] prompt options answer
    set w [floor_path .]
    label $w -text "Question [expr {$::index + 1}]" -font {Arial 14} -justify left -wraplength 650
    pack $w -pady {5 5} -anchor w
    set w [floor_path .]
    label $w -text $prompt -font {Arial 14} -justify left -wraplength 655
    pack $w -pady {5 20} -padx {25 10} -anchor w
    set ::var floor_var[incr ::floor_id]
    set ::$::var None
    foreach option $options {
        set w [floor_path .]
        radiobutton $w -text $option -font {Arial 12} -variable $::var -value $option \
            -wraplength 650 -justify left
        pack $w -anchor w -padx 20
    }
    set w [floor_path .]
    button $w -text "Previous" -font {Arial 14} -command floor_prev
    pack $w -side left -padx 20
    set w [floor_path .]
    button $w -text "Next" -font {Arial 14} -command floor_next
    pack $w -side right -padx 20
    set w [floor_path .]
    button $w -text "Confirm" -font {Arial 14} -command floor_confirm
    pack $w -pady 10
}

proc floor_prev {} {
    if {$::index > 0} { incr ::index -1; floor_question }
}

proc floor_next {} {
    if {$::index < [llength $::questions] - 1} { incr ::index; floor_question }
}

proc floor_confirm {} {
    if {$::index >= [llength $::questions]} return
    set answer [expr {[info exists ::var] ? [set ::$::var] : "None"}]
    set correct [lindex $::questions $::index 2]
    if {[info exists ::answers($::index)] && $::answers($::index) eq $correct} { incr ::score -1 }
    set ::answers($::index) $answer
    if {$answer eq $correct} { incr ::score }
    incr ::index
    floor_question
    foreach w [winfo children .] { destroy $w }
    floor_question
}

proc floor_percent {score count} {
    set shown [expr {double([format %.2f [expr {double($score) / $count * 100}]])}]
    return "$shown%"
}

proc floor_result {} {
    floor_clear
    set count [llength $::questions]
    set w [floor_path .]
    label $w -text "Your Test Score is" -font {Arial 20 bold} -justify center
    pack $w -pady {50 0} -padx {200 0} -anchor w
    set w [floor_path .]
    label $w -text [floor_percent $::score $count] -font {Arial 25 bold} -justify center
    pack $w -pady {20 0} -padx {270 0} -anchor w
    set w [floor_path .]
    label $w -text "Results: You scored $::score out of $count." -font {Arial 20 bold} -justify left
    pack $w -pady {40 0} -padx {100 0} -anchor w
    set container [floor_path .]
    frame $container
    pack $container -fill both -expand 1 -padx 10 -pady 10
    set canvas [floor_path $container]
    canvas $canvas
    set scrollbar [floor_path $container]
    scrollbar $scrollbar -orient vertical -command [list $canvas yview]
    set sheet [floor_path $canvas]
    frame $sheet
    bind $sheet <Configure> [list floor_scroll_region $canvas]
    $canvas create window 0 0 -window $sheet -anchor nw
    $canvas configure -yscrollcommand [list $scrollbar set]
    pack $canvas -side left -fill both -expand 1
    pack $scrollbar -side right -fill y
    bind . <Button-4> [list floor_wheel $canvas %W up]
    bind . <Button-5> [list floor_wheel $canvas %W down]
    bind . <MouseWheel> [list floor_wheel $canvas %W %D]
    set w [floor_path $sheet]
    label $w -text "Answer Sheet" -font {Arial 18 bold}
    pack $w -pady 10
    set listing ""
    set i 0
    foreach question $::questions {
        lassign $question prompt options correct
        incr i
        set student [expr {[info exists ::answers([expr {$i - 1}])] ? $::answers([expr {$i - 1}]) : "No answer"}]
        set w [floor_path $sheet]
        label $w -text " Q$i: $prompt" -font {Arial 12 bold} -anchor w -justify left -wraplength 700
        pack $w -pady {5 0} -padx 20 -fill x
        append listing "\nQ$i. $prompt\n"
        foreach option $options {
            if {$option eq $correct && $option eq $student} {
                set marks "\u2714"; set color green
            } elseif {$option eq $student} {
                set marks X; set color red
            } elseif {$option eq $correct} {
                set marks "\u2714"; set color green
            } else {
                set marks ""; set color black
            }
            set w [floor_path $sheet]
            label $w -text [format "   \[%-2s\] %s" $marks $option] -font {Arial 12} -fg $color \
                -anchor w -justify left -wraplength 700
            pack $w -anchor w -padx 20
        }
    }
    puts -nonewline $::floor_out $listing
    flush $::floor_out
}

proc floor_scroll_region {canvas} {
    $canvas configure -scrollregion [$canvas bbox all]
}

proc floor_wheel {canvas widget how} {
    if {$widget ne $canvas && ![string match $canvas.* $widget]} return
    switch -- $how {
        up { set units -1 }
        down { set units 1 }
        default {
            if {$how == 0} return
            set units [expr {$how > 0 ? -max(1, $how / 120) : max(1, -$how / 120)}]
        }
    }
    $canvas yview scroll $units units
}

# A whole run as the benchmarks script it: start, then every question
# answered right and confirmed, to the result screen.
proc floor_whole_run {} {
    floor_intro
    update idletasks
    floor_start
    update idletasks
    foreach question $::questions {
        set ::$::var [lindex $question 2]
        floor_confirm
        update idletasks
    }
}

# One tick of a countdown: the time left in the title, the next tick due.
proc floor_tick {left} {
    wm title . [format "Multiple Choice Quiz \u2014 %d:%02d left" [expr {$left / 60}] \
        [expr {$left % 60}]]
    if {[info exists ::floor_next_tick]} { after cancel $::floor_next_tick }
    set ::floor_next_tick [after 1000 floor_noop]
}

proc floor_noop {} {}
