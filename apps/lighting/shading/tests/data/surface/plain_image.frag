struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float2 uv;
	};


float4 main(vertex_to_fragment IN,
			uniform float Kd) : COLOR
	{
	float3 Ci=float3(0,0,0);
	float3 P=0;
	float Oi=1;
	Ci=(Kd).xxx;
	return(float4(Ci,Oi));
	}
