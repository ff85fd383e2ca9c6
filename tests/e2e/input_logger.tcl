# Another program on the desk: a window that writes every key and click it
# gets to the file named by its argument, one line each, and offers text of
# its own as the clipboard and as the primary selection.
set log [open [lindex $argv 0] a]
fconfigure $log -buffering line
wm title . "input logger"
wm geometry . 400x300+40+40
entry .entry
text .text -height 10
pack .entry -fill x
pack .text -fill both -expand 1
bind all <KeyPress> {puts $log "key %K on %W"}
bind all <ButtonPress> {puts $log "click %b on %W"}
clipboard clear
clipboard append "LOGGER-CLIPBOARD"
.entry insert 0 "LOGGER-PRIMARY"
.entry selection range 0 end
update
puts $log "ready"
