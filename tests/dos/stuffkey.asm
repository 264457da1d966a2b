; STUFFKEY.COM for the DOS target's tests: puts Ctrl-C (scan code 2Eh,
; character 03h) into the BIOS keyboard buffer through INT 16h function
; 05h, as if typed, so that the next program finds it waiting. ERRORLEVEL
; 1 when the buffer is full. Assemble: nasm -f bin.
        org     100h

        mov     ah, 05h
        mov     cx, 2E03h
        int     16h
        mov     ah, 4Ch                 ; AL: 0 stored, 1 buffer full
        int     21h
