; STUFFKEY.COM for the DOS target's tests: puts a key into the BIOS keyboard
; buffer through INT 16h function 05h, as if typed, so that the next program
; finds it waiting. The command tail gives the key as four hex digits, scan
; code then character ("STUFFKEY 1C0D" is Enter); without one it is Ctrl-C
; (2E03). ERRORLEVEL 1 when the buffer is full. Assemble: nasm -f bin.
        org     100h

        mov     si, 81h                 ; the command tail, ended by CR
        xor     dx, dx                  ; the key read so far
        xor     bx, bx                  ; digits read
.blank: lodsb
        cmp     al, ' '
        je      .blank
.digit: cmp     al, '0'
        jb      .done
        cmp     al, '9'
        jbe     .value
        and     al, 0DFh                ; a letter in upper case
        cmp     al, 'A'
        jb      .done
        cmp     al, 'F'
        ja      .done
        sub     al, 'A' - '9' - 1
.value: sub     al, '0'
        shl     dx, 4
        or      dl, al
        inc     bx
        lodsb
        jmp     .digit
.done:  mov     cx, 2E03h
        or      bx, bx
        jz      .stuff
        mov     cx, dx
.stuff: mov     ah, 05h
        int     16h
        mov     ah, 4Ch                 ; AL: 0 stored, 1 buffer full
        int     21h
