; Kestrow v2.04Beta 
;

;***** Specify Device
		.device ATmega328P

;***** I/O Register Definitions
		.equ	SREG	=$3F
		.equ	SPH	=$3E
		.equ	SPL	=$3D
		.equ	SPMCSR	=$37
		.equ	MCUCR	=$35
		.equ	MCUSR	=$34
		.equ	SMCR	=$33
		.equ	ACSR	=$30
		.equ	SPDR	=$2E
		.equ	SPSR	=$2D
		.equ	SPCR	=$2C
		.equ	GPIOR2	=$2B
		.equ	GPIOR1	=$2A
		.equ	OCR0B	=$28
		.equ	OCR0A	=$27
		.equ	TCNT0	=$26
		.equ	TCCR0B	=$25
		.equ	TCCR0A	=$24
		.equ	GTCCR	=$23
		.equ	EEARH	=$22
		.equ	EEARL	=$21
		.equ	EEDR	=$20

		.equ	EECR	=$1F
		.equ	GPIOR0	=$1E
		.equ	EIMSK	=$1D
		.equ	EIFR	=$1C
		.equ	PCIFR	=$1B
		.equ	TIFR2	=$17
		.equ	TIFR1	=$16
		.equ	TIFR0	=$15
		.equ	PORTD	=$0B
		.equ	DDRD	=$0A
		.equ	PIND	=$09
		.equ	PORTC	=$08
		.equ	DDRC	=$07
		.equ	PINC	=$06
		.equ	PORTB	=$05
		.equ	DDRB	=$04
		.equ	PINB	=$03

;***** Extended I/O Register Definitions
		.equ	UCSR0A	=$00C0
		.equ	UCSR0B	=$00C1
		.equ	UBRR0L	=$00C4
		.equ	UBRR0H	=$00C5
		.equ	UDR0	=$00C6

		.def	XL	=r26
		.def	XH	=r27
		.def	YL	=r28
		.def	YH	=r29
		.def	ZL	=r30
		.def	ZH	=r31

;***** Let's do it
;-------------------------------------------------------------------------
		.cseg
		.org 0
;-------------------------------------------------------------------------
; jumped to from 0046
avr0000:	jmp	RESET_handler		; 0000 940C 003C	; RESET
		jmp	avr0046		; 0002 940C 0046	; INT0
		jmp	avr0046		; 0004 940C 0046	; INT1
		jmp	avr0046		; 0006 940C 0046	; PCINT0
		jmp	avr0046		; 0008 940C 0046	; PCINT1
		jmp	avr0046		; 000A 940C 0046	; PCINT2
		jmp	avr0046		; 000C 940C 0046	; WDT
		jmp	avr0046		; 000E 940C 0046	; TIMER2_COMPA
		jmp	avr0046		; 0010 940C 0046	; TIMER2_COMPB
		jmp	avr0046		; 0012 940C 0046	; TIMER2_OVF
		jmp	avr0046		; 0014 940C 0046	; TIMER1_CAPT
		jmp	avr0046		; 0016 940C 0046	; TIMER1_COMPA
		jmp	avr0046		; 0018 940C 0046	; TIMER1_COMPB
		jmp	avr0046		; 001A 940C 0046	; TIMER1_OVF
		jmp	avr0046		; 001C 940C 0046	; TIMER0_COMPA
		jmp	avr0046		; 001E 940C 0046	; TIMER0_COMPB
		jmp	avr0046		; 0020 940C 0046	; TIMER0_OVF
		jmp	avr0046		; 0022 940C 0046	; SPI_STC
		jmp	avr0046		; 0024 940C 0046	; USART_RX
		jmp	avr0046		; 0026 940C 0046	; USART_UDRE
		jmp	avr0046		; 0028 940C 0046	; USART_TX
		jmp	avr0046		; 002A 940C 0046	; ADC
		jmp	avr0046		; 002C 940C 0046	; EE_READY
		jmp	avr0046		; 002E 940C 0046	; ANALOG_COMP
		jmp	avr0046		; 0030 940C 0046	; TWI
		jmp	avr0046		; 0032 940C 0046	; SPM_READY
avr0034:	.db	"Hello, world!", 0x0D, 0x0A, 0x00		; 0034
; jumped to from 0000
RESET_handler:	clr	r1			; 003C 2411
		out	SREG, r1		; 003D BE1F
		ser	YL			; 003E EFCF
		ldi	YH, 0x08		; 003F E0D8
		out	SPH, YH		; 0040 BFDE
		out	SPL, YL		; 0041 BFCD
		call	sub0048		; 0042 940E 0048
		jmp	avr005E		; 0044 940C 005E
; jumped to from 0002, 0004, 0006, 0008, 000A, 000C, 000E, 0010 and 17 more
avr0046:	jmp	avr0000		; 0046 940C 0000
;-------------------------------------------------------------------------
; called from 0042
sub0048:	sts	UBRR0H, r1		; 0048 9210 00C5
		ldi	r24, 0x67		; 004A E687
		sts	UBRR0L, r24		; 004B 9380 00C4
		ldi	r24, 0x08		; 004D E088
		sts	UCSR0B, r24		; 004E 9380 00C1
; branched to from 0054
avr0050:	ldi	ZL, low(2*avr0034)		; 0050 E6E8
		ldi	ZH, high(2*avr0034)		; 0051 E0F0
; jumped to from 005D
avr0052:	lpm	r24, Z		; 0052 9184
		tst	r24			; 0053 2388
		breq	avr0050		; 0054 F3D9
		lpm	r24, Z		; 0055 9184
; jumped to from 0059
avr0056:	lds	r25, UCSR0A		; 0056 9190 00C0
		sbrs	r25, 5		; 0058 FF95
		rjmp	avr0056		; 0059 CFFC
		sts	UDR0, r24		; 005A 9380 00C6
		adiw	ZL, 0x01		; 005C 9631
		rjmp	avr0052		; 005D CFF4
; jumped to from 0044
avr005E:	cli				; 005E 94F8
; jumped to from 005F
avr005F:	rjmp	avr005F		; 005F CFFF

		.exit
