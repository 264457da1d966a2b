; VIDEO.COM for the DOS build's tests: writes the text screen as it stands
; in the display's memory (80x25 words of character and attribute, at
; B000h in mode 7, else at B800h) to C:\T\VIDEO.BIN. ERRORLEVEL 1 when the
; file cannot be written. Assemble: nasm -f bin.
        org     100h

        mov     ah, 0Fh                 ; AL: the video mode
        int     10h
        mov     bx, 0B800h
        cmp     al, 7
        jne     .colour
        mov     bx, 0B000h
.colour:
        mov     [video], bx
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, file
        int     21h
        jc      .fail
        mov     bx, ax
        push    ds
        mov     ds, [video]
        xor     dx, dx
        mov     cx, 80 * 25 * 2
        mov     ah, 40h
        int     21h
        pop     ds
        jc      .fail
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
.fail:  mov     ax, 4C01h
        int     21h

video:  dw      0
file:   db      'C:\T\VIDEO.BIN', 0
