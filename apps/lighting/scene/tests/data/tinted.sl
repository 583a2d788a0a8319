surface
tinted(float Kd = 0.5; color tint = color(1, 0.5, 0.25);)
{
	Ci = Kd * tint;
}
