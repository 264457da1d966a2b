; MACHINE.COM for the DOS target's tests: prints what a program must leave
; as it found it - the vectors of INT 1Bh, 23h and 24h, the two PICs' masks
; and whether A20 is on (XMS function 07h) - as one line, e.g.
; "1B=F000:FF53 23=0ABC:0123 24=0ABC:0456 PIC=B8FF A20=0". Assemble: nasm -f bin.
        org     100h

        mov     si, vectors
.vector:
        lodsb
        or      al, al
        jz      .pic
        push    ax
        call    hex_byte
        mov     dl, '='
        call    put
        pop     ax
        mov     ah, 35h
        int     21h
        mov     ax, es
        call    hex_word
        mov     dl, ':'
        call    put
        mov     ax, bx
        call    hex_word
        mov     dl, ' '
        call    put
        jmp     .vector
.pic:   mov     dx, pic_text
        mov     ah, 09h
        int     21h
        in      al, 21h
        call    hex_byte
        in      al, 0A1h
        call    hex_byte
        mov     dx, a20_text
        mov     ah, 09h
        int     21h
        mov     ax, 4310h               ; XMS: query A20
        int     2Fh
        mov     [xms], bx
        mov     [xms + 2], es
        mov     ah, 07h
        call    far [xms]
        mov     dl, '0'
        add     dl, al
        call    put
        mov     dx, line_end
        mov     ah, 09h
        int     21h
        mov     ax, 4C00h
        int     21h

hex_word:
        push    ax
        mov     al, ah
        call    hex_byte
        pop     ax
hex_byte:
        push    ax
        shr     al, 4
        call    hex_digit
        pop     ax
hex_digit:
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .put
        add     al, 7
.put:   mov     dl, al
put:    mov     ah, 02h
        int     21h
        ret

vectors:        db      1Bh, 23h, 24h, 0
pic_text:       db      'PIC=$'
a20_text:       db      ' A20=$'
line_end:       db      13, 10, '$'
xms:            dd      0
